#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace x32 {

// One console that answered a network scan.
struct DiscoveredConsole {
    QString ip;       // dotted quad the reply came from
    quint16 port = 0; // UDP port the reply came from
    QString name;     // the console's own name; empty when the reply left it out
    QString model;
    QString firmware;

    // "192.168.1.40:10023": two results with the same id are the same console.
    QString id() const;

    friend bool operator==(const DiscoveredConsole&, const DiscoveredConsole&) = default;
};

size_t qHash(const DiscoveredConsole& console, size_t seed = 0);

} // namespace x32

Q_DECLARE_METATYPE(x32::DiscoveredConsole)
