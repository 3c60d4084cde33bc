#include "X32Fadermesh/CommandLine.h"
#include "X32Fadermesh/QuitSignals.h"
#include "X32Fadermesh/SingleInstance.h"
#include "X32Fadermesh/Updater.h"
#include "X32Fadermesh/X32FadermeshApp.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    x32::X32FadermeshApp::describeApplication();
    {
        // Before the application object: "--help" and "--version" need no display.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (const std::optional<int> exitCode = x32::CommandLine::handle(arguments, out, err))
            return *exitCode;
    }
    // Every screen repaints a few rows of many small meters twenty times a second. Through shared
    // memory, Qt's X11 backing store waits for the server to finish the last image before each
    // repaint, a round trip per window and frame; sending the changed rows on the connection costs
    // less. A choice the user made in the environment stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);

    x32::SingleInstance instance(x32::X32FadermeshApp::settingsFolder());
    switch (instance.claim()) {
    case x32::SingleInstance::Claim::first:
    case x32::SingleInstance::Claim::unavailable:
        // Without a lock file the program still runs, as it did before there was one.
        break;
    case x32::SingleInstance::Claim::handedOver:
        std::fputs("x32-fadermesh is already running with these settings; its window was brought "
                   "forward.\n",
                   stderr);
        return 0;
    case x32::SingleInstance::Claim::noAnswer:
        std::fputs("x32-fadermesh is already running with these settings but does not answer.\n",
                   stderr);
        return 1;
    }

    x32::QuitSignals quitSignals;
    x32::X32FadermeshApp fadermesh(x32::Updater::shared());
    QObject::connect(&instance, &x32::SingleInstance::activationRequested, &fadermesh,
                     &x32::X32FadermeshApp::showMainWindow);
    fadermesh.start();
    return QApplication::exec();
}
