#pragma once

#include "X32Kit/console/X32Console.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace x32::ui {

class AppModel;

// A console's address as the editor sheet accepts it.
struct ConsoleEndpoint {
    QString host;
    quint16 port = 0;

    friend bool operator==(const ConsoleEndpoint&, const ConsoleEndpoint&) = default;
};

// What the console editor sheet holds while it is shown: the three texts typed, the console edited
// (none when adding) and the commit that applies them. Nothing reaches the console or the saved
// list before commit(), so closing the sheet without it changes nothing.
class ConsoleEditorModel {
public:
    static constexpr quint16 defaultPortValue = 10023;

    // Add mode without a console; edit mode fills the texts from the console.
    explicit ConsoleEditorModel(X32Console* console = nullptr);

    bool isEditing() const { return m_editing; }
    // The console edited; null in add mode, and in edit mode once the console is gone.
    X32Console* console() const { return m_console.data(); }

    QString name;
    QString address;
    QString portText;

    // The endpoint to use, or none while the texts are not usable: a port written after the
    // address ("host:port") wins over the port field; the port is 1…65535 (blanks around it and a
    // leading "+" allowed); the host is not blank.
    std::optional<ConsoleEndpoint> parsed() const;
    static std::optional<ConsoleEndpoint> parse(const QString& address, const QString& portText);
    // The port field as a port 0…65535; none for empty, signed other than "+", letters or too big.
    static std::optional<quint16> parsePortField(const QString& portText);
    // The trimmed name, or the host when the name is blank.
    static QString displayName(const QString& name, const QString& host);

    // Applies the texts: in edit mode to the console (reconnecting it only when its address
    // changed and it is not disconnected) and saves the list; in add mode adds a console that
    // connects now and at every start, selected and saved. False (and nothing changed) while
    // parsed() is none.
    bool commit(AppModel& model);

private:
    QPointer<X32Console> m_console;
    bool m_editing = false;
};

} // namespace x32::ui
