#include "X32Kit/console/DiscoveredConsole.h"

namespace x32 {

QString DiscoveredConsole::id() const {
    return ip + QLatin1Char(':') + QString::number(port);
}

size_t qHash(const DiscoveredConsole& console, size_t seed) {
    return qHashMulti(seed, console.ip, console.port, console.name, console.model,
                      console.firmware);
}

} // namespace x32
