#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <clocale>

namespace x32::test {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() >= timeoutMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

ScopedCommaLocale::ScopedCommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    m_previous = QString::fromLatin1(previous ? previous : "C");
    m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

ScopedCommaLocale::~ScopedCommaLocale() {
    std::setlocale(LC_ALL, m_previous.toLatin1().constData());
    QLocale::setDefault(QLocale::c());
}

} // namespace x32::test
