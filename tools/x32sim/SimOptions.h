#pragma once

#include "x32sim/SimFaults.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace x32 {

// Everything the simulator is started with; the executable fills it from its command line.
struct SimOptions {
    // Dotted-quad IPv4 address to bind; loopback unless told otherwise.
    QString bindAddress = QStringLiteral("127.0.0.1");
    // 0 picks a free port (tests).
    quint16 port = 10023;
    QString name = QStringLiteral("X32-Sim");
    // "X32" or "M32".
    QString model = QStringLiteral("X32");
    QString firmware = QStringLiteral("4.06");
    // Meter and analyser frames per second for each subscriber.
    double meterHz = 20.0;
    // Seconds between scripted changes made on the console's own surface; 0 for none.
    double changeEvery = 0.0;
    // Seed of the meter movement, datagram loss and scripted changes.
    quint32 seed = 1;
    SimFaults faults;
};

struct SimOptionsParse {
    std::optional<SimOptions> options; // absent when the command line is wrong or asks for help
    QString message;                   // the error, or the help text
    bool helpRequested = false;
};

// Parses the arguments after the program name.
SimOptionsParse parseSimOptions(const QStringList& arguments);

QString simUsage();

} // namespace x32
