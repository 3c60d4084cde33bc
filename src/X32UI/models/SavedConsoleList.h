#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <vector>

namespace x32::ui {

// One console of the saved list.
struct SavedConsole {
    QUuid id;
    QString name;
    QString host;
    quint16 port = 0;
    bool linked = false;
    bool autoConnect = false;

    friend bool operator==(const SavedConsole&, const SavedConsole&) = default;
};

// The saved console list in the application's settings, and the one place that reads or writes
// it: under "savedConsoles.v1" the JSON bytes of an array of {id, name, host, port, linked,
// autoConnect} records (compact, keys in this order, the id in upper case).
//
// Reading takes every valid record and skips only the bad ones. Until a read has taken the whole
// stored value, the settings file is kept beside itself (".bak") before it is first written over,
// so nothing the user had is lost to a damaged file. Main thread only.
class SavedConsoleList {
public:
    static QString key() { return QStringLiteral("savedConsoles.v1"); }

    struct Decoded {
        std::vector<SavedConsole> consoles;
        // False when anything of the bytes was skipped.
        bool clean = true;
    };
    static QByteArray encode(const std::vector<SavedConsole>& consoles);
    // Every record that has the six keys with values of the right kind (a port 0…65535, an id in
    // the 36-character UUID form); a list cut short keeps the records before the cut.
    static Decoded decode(const QByteArray& bytes);

    // The list stored in the settings, empty when there is none.
    std::vector<SavedConsole> read();
    // Replaces the stored list. False when it could not be written, or when the damaged file it
    // would replace could not be kept first (the file is then left as it is).
    bool write(const std::vector<SavedConsole>& consoles);

    // Whether everything stored was read (also when nothing was stored).
    bool readCleanly() const { return !m_keepOriginal; }
    // The settings file, and where a damaged one is kept.
    static QString fileName();
    static QString backupFileName() { return fileName() + QStringLiteral(".bak"); }

private:
    bool m_keepOriginal = false;
};

} // namespace x32::ui
