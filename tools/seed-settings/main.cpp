// x32-seed-settings: writes a saved console list into the application's settings, so a demo, a
// screenshot, a benchmark or an end-to-end test starts with consoles already in the sidebar.
// Run it with the same XDG_CONFIG_HOME as the application it prepares: it finds the settings file
// exactly as the application does, through the application's own names, and writes the list as
// the application does. It replaces the list; with --add-missing it keeps the list and adds only
// the consoles whose host and port are not in it yet.
//
//   x32-seed-settings [--add-missing] [--linked] NAME@HOST:PORT …
//   (each console is saved with auto-connect on; --linked links the consoles that follow it)
#include "X32Fadermesh/X32FadermeshApp.h"
#include "X32Kit/osc/NetUtil.h"
#include "X32UI/models/SavedConsoleList.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUuid>

#include <algorithm>

namespace {

constexpr char usage[] = "usage: x32-seed-settings [--add-missing] [--linked] NAME@HOST:PORT …\n";

} // namespace

int main(int argc, char** argv) {
    using x32::ui::SavedConsole;
    x32::X32FadermeshApp::describeApplication();
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const bool addMissing = arguments.removeAll(QStringLiteral("--add-missing")) > 0;
    if (arguments.isEmpty()) {
        err << usage;
        return 2;
    }
    std::vector<SavedConsole> given;
    bool linked = false;
    for (const QString& argument : std::as_const(arguments)) {
        if (argument == QLatin1String("--linked")) {
            linked = true;
            continue;
        }
        const qsizetype at = argument.lastIndexOf(u'@');
        const auto [host, port] = x32::NetUtil::splitHostPort(argument.mid(at + 1));
        if (at <= 0 || host.isEmpty() || !port || *port == 0) {
            err << "x32-seed-settings: not NAME@HOST:PORT: " << argument << '\n' << usage;
            return 2;
        }
        given.push_back(
            SavedConsole{QUuid::createUuid(), argument.left(at), host, *port, linked, true});
    }

    x32::ui::SavedConsoleList list;
    std::vector<SavedConsole> consoles;
    if (addMissing) consoles = list.read();
    for (const SavedConsole& console : given) {
        const bool known = std::any_of(consoles.cbegin(), consoles.cend(), [&](const auto& c) {
            return c.host == console.host && c.port == console.port;
        });
        if (!addMissing || !known) consoles.push_back(console);
    }
    if (!list.write(consoles)) {
        err << "x32-seed-settings: cannot write " << list.fileName() << '\n';
        return 1;
    }
    QTextStream(stdout) << list.fileName() << '\n';
    return 0;
}
