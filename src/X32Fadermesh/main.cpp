#include "X32Fadermesh/Updater.h"
#include "X32Fadermesh/X32FadermeshApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    x32::X32FadermeshApp::describeApplication();
    QApplication app(argc, argv);
    x32::X32FadermeshApp fadermesh(x32::Updater::shared());
    fadermesh.start();
    return QApplication::exec();
}
