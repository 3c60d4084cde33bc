#include "X32Fadermesh/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace x32::CommandLine {

namespace {

// What QGuiApplication and QApplication take from the command line themselves: accepted, not
// shown. A desktop entry may start the program with "-platform xcb", for instance.
constexpr const char* qtValueOptions[] = {"platform",        "platformpluginpath",
                                          "platformtheme",   "plugin",
                                          "qwindowgeometry", "qwindowicon",
                                          "qwindowtitle",    "session",
                                          "display",         "name",
                                          "geometry",        "style",
                                          "stylesheet"};
constexpr const char* qtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QString usage(const QCommandLineParser& parser, const QString& program) {
    // Without an application object the parser does not know the program's name.
    QString text = parser.helpText();
    text.replace(QLatin1String("<executable_name>"), program);
    return text;
}

} // namespace

std::optional<int> handle(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString program = arguments.isEmpty() ? QCoreApplication::applicationName()
                                                : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // Qt's own options are single-dash words; "-h" and "-v" stay the short forms.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Remote-control X32 and M32 mixing consoles over the network."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : qtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : qtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const bool parsed = parser.parse(arguments);
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString reason = parsed ? QStringLiteral("Unexpected argument '%1'.")
                                            .arg(parser.positionalArguments().first())
                                      : parser.errorText();
        err << program << ": " << reason << '\n' << usage(parser, program);
        err.flush();
        return usageError;
    }
    if (parser.isSet(help)) {
        out << usage(parser, program);
        out.flush();
        return 0;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        out.flush();
        return 0;
    }
    return std::nullopt;
}

} // namespace x32::CommandLine
