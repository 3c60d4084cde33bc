#include "x32sim/SimLoss.h"

namespace x32 {

namespace {

// Hostile clients may send endless new addresses: the tables start again beyond this many.
constexpr qsizetype maxAddresses = 100000;
// An OSC address is short; a longer first string counts under its first bytes.
constexpr qsizetype maxKeyLength = 64;

quint64 mix(quint64 x) {
    // splitmix64's finaliser: every input bit reaches every output bit.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

quint64 fnv1a(QByteArrayView bytes) {
    quint64 h = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        h ^= quint8(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

QByteArrayView SimLoss::key(const QByteArray& datagram) {
    const QByteArrayView bytes(datagram);
    const qsizetype end = bytes.indexOf('\0');
    return bytes.first(std::min(end < 0 ? bytes.size() : end, maxKeyLength));
}

bool SimLoss::lose(Direction direction, const QByteArray& datagram, double share) {
    if (share <= 0) return false;
    auto& counts = m_counts[direction == Direction::in ? 0 : 1];
    if (counts.size() >= maxAddresses) counts.clear();
    const QByteArrayView address = key(datagram);
    quint32& n = counts[address.toByteArray()];
    const quint64 h = mix(mix(mix(fnv1a(address) ^ m_seed) + quint64(direction)) + n);
    ++n;
    // The top 53 bits as a number in [0, 1).
    const double u = double(h >> 11) / double(quint64(1) << 53);
    return u < share;
}

void SimLoss::restart() {
    for (auto& counts : m_counts)
        counts.clear();
}

} // namespace x32
