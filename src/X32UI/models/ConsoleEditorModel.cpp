#include "X32UI/models/ConsoleEditorModel.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32UI/models/AppModel.h"

namespace x32::ui {

ConsoleEditorModel::ConsoleEditorModel(X32Console* console)
    : portText(QString::number(defaultPortValue))
    , m_console(console)
    , m_editing(console != nullptr) {
    if (!console) return;
    name = console->displayName();
    address = console->host();
    portText = QString::number(console->port());
}

std::optional<quint16> ConsoleEditorModel::parsePortField(const QString& portText) {
    QString text = NetUtil::trimBlanks(portText);
    if (text.startsWith(u'+')) text.remove(0, 1);
    return NetUtil::parsePort(text);
}

std::optional<ConsoleEndpoint> ConsoleEditorModel::parse(const QString& address,
                                                         const QString& portText) {
    const auto [host, addressPort] = NetUtil::splitHostPort(address);
    if (host.isEmpty()) return std::nullopt;
    const std::optional<quint16> port = addressPort ? addressPort : parsePortField(portText);
    if (!port || *port == 0) return std::nullopt;
    return ConsoleEndpoint{host, *port};
}

std::optional<ConsoleEndpoint> ConsoleEditorModel::parsed() const {
    return parse(address, portText);
}

QString ConsoleEditorModel::displayName(const QString& name, const QString& host) {
    const QString trimmed = NetUtil::trimBlanks(name);
    return trimmed.isEmpty() ? host : trimmed;
}

bool ConsoleEditorModel::commit(AppModel& model) {
    const std::optional<ConsoleEndpoint> endpoint = parsed();
    if (!endpoint) return false;
    const QString shownName = displayName(name, endpoint->host);
    if (!m_editing) {
        model.addConsole(shownName, endpoint->host, endpoint->port, true);
        return true;
    }
    X32Console* console = m_console.data();
    // The console went away while the sheet was open: there is nothing left to edit.
    if (!console) return false;
    const bool endpointChanged =
        console->host() != endpoint->host || console->port() != endpoint->port;
    console->setDisplayName(shownName);
    console->setHost(endpoint->host);
    console->setPort(endpoint->port);
    if (endpointChanged && console->state().kind() != ConnectionState::Kind::disconnected)
        console->connect();
    model.save();
    return true;
}

} // namespace x32::ui
