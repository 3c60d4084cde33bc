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
// Reading takes every valid record and skips only the bad ones, and takes the list whatever else
// of the file is damaged. A file that did not read cleanly, the list or anything else in it, is
// copied beside itself before it is first written over, under a name no earlier copy holds, and
// is then written whole and clean: the list and the other entries that read as plain keys. So
// nothing the user had is lost to a damaged file, and no later save touches the copy. A save
// succeeds when the file, read back from the disk, holds the list. Main thread only.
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
    // Replaces the stored list. False when the file does not hold the list afterwards, or when
    // the damaged file it would replace could not be copied first (the file is then left as it
    // is).
    bool write(const std::vector<SavedConsole>& consoles);

    // The settings file.
    static QString fileName();
    // Where the next copy of a damaged settings file goes: the first of ".bak", ".bak.2",
    // ".bak.3"… beside the file that does not exist yet.
    static QString backupFileName();

private:
    // The file on the disk did not read cleanly: the next save copies it and writes it clean.
    bool m_damaged = false;
    // That copy is made: a save that failed after it does not copy the same file again.
    bool m_copied = false;
};

} // namespace x32::ui
