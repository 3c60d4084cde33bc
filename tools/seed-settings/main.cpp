// x32-seed-settings: writes a saved console list into the application's settings, so a demo, a
// screenshot, a benchmark or an end-to-end test starts with consoles already in the sidebar.
// Run it with the same XDG_CONFIG_HOME as the application it prepares: it finds the settings file
// exactly as the application does, through the application's own names. It replaces the list.
//
//   x32-seed-settings [--linked] NAME@HOST:PORT …
//   (each console is saved with auto-connect on; --linked links the consoles that follow it)
#include "X32Fadermesh/X32FadermeshApp.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTextStream>
#include <QUuid>

namespace {

constexpr char usage[] = "usage: x32-seed-settings [--linked] NAME@HOST:PORT …\n";

} // namespace

int main(int argc, char** argv) {
    x32::X32FadermeshApp::describeApplication();
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        err << usage;
        return 2;
    }
    QJsonArray records;
    bool linked = false;
    for (const QString& argument : std::as_const(arguments)) {
        if (argument == QLatin1String("--linked")) {
            linked = true;
            continue;
        }
        const qsizetype at = argument.lastIndexOf(u'@');
        const qsizetype colon = argument.lastIndexOf(u':');
        bool portOk = false;
        const uint port = colon > at ? argument.mid(colon + 1).toUInt(&portOk) : 0;
        if (at <= 0 || colon <= at + 1 || !portOk || port == 0 || port > 65535) {
            err << "x32-seed-settings: not NAME@HOST:PORT: " << argument << '\n' << usage;
            return 2;
        }
        QJsonObject record;
        record.insert(QStringLiteral("id"),
                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        record.insert(QStringLiteral("name"), argument.left(at));
        record.insert(QStringLiteral("host"), argument.mid(at + 1, colon - at - 1));
        record.insert(QStringLiteral("port"), int(port));
        record.insert(QStringLiteral("linked"), linked);
        record.insert(QStringLiteral("autoConnect"), true);
        records.append(record);
    }

    QSettings settings;
    settings.setValue(QStringLiteral("savedConsoles.v1"),
                      QJsonDocument(records).toJson(QJsonDocument::Compact));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        err << "x32-seed-settings: cannot write " << settings.fileName() << '\n';
        return 1;
    }
    QTextStream(stdout) << settings.fileName() << '\n';
    return 0;
}
