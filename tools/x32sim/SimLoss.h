#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <array>

namespace x32 {

// Which datagrams the drop fault loses: a fixed pattern, not a draw. The n-th datagram of each
// address in each direction is lost or kept by a hash of the seed, the direction, the address and
// n, so the same datagrams are lost in every run with the same seed, whatever else travels
// meanwhile (meter frames, other addresses) and however the timing falls. Over many datagrams the
// lost share is the one asked for.
//
// Not thread-safe: the simulator uses it on its own queue only.
class SimLoss {
public:
    enum class Direction { in, out };

    explicit SimLoss(quint32 seed)
        : m_seed(seed) {}

    // Counts the datagram and says whether it is lost. Nothing is counted while the share is 0,
    // so the pattern starts with the first datagram after the loss was switched on.
    bool lose(Direction direction, const QByteArray& datagram, double share);
    // Counts start again: a new share begins its pattern afresh.
    void restart();

    // The address a datagram counts under: its bytes up to the first NUL (a bundle's "#bundle").
    static QByteArrayView key(const QByteArray& datagram);

private:
    quint32 m_seed;
    // Datagrams seen so far per address, one table per direction.
    std::array<QHash<QByteArray, quint32>, 2> m_counts;
};

} // namespace x32
