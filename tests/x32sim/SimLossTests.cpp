// The simulator's loss: a fixed pattern per address and direction, so a lossy run repeats exactly
// whatever else travels meanwhile, with the share asked for.
#include "x32sim/SimLoss.h"

#include "X32Kit/osc/OSC.h"

#include <gtest/gtest.h>

#include <vector>

using namespace x32;
using Direction = SimLoss::Direction;

namespace {

QByteArray query(const char* address) {
    return OSCMessage(QString::fromUtf8(address)).encoded();
}

// Which of `count` datagrams to `address` are lost, with `noise` other datagrams (meter frames,
// other addresses) between each two.
std::vector<bool> pattern(SimLoss& loss, const char* address, int count, int noise) {
    std::vector<bool> lost;
    const QByteArray meters =
        OSCMessage(QStringLiteral("/meters/0"), {QByteArray(8, '\0')}).encoded();
    for (int i = 0; i < count; ++i) {
        lost.push_back(loss.lose(Direction::in, query(address), 0.6));
        for (int k = 0; k < noise; ++k) {
            loss.lose(Direction::out, meters, 0.6);
            loss.lose(Direction::in, query(k % 2 ? "/ch/02/mix/on" : "/xremote"), 0.6);
        }
    }
    return lost;
}

} // namespace

TEST(SimLoss, SameDatagramsLostWhateverElseTravels) {
    SimLoss quiet(7), busy(7), otherSeed(8);
    const std::vector<bool> lost = pattern(quiet, "/ch/01/mix/fader", 200, 0);
    EXPECT_EQ(pattern(busy, "/ch/01/mix/fader", 200, 5), lost);
    EXPECT_NE(pattern(otherSeed, "/ch/01/mix/fader", 200, 0), lost);
    // A share of 0 counts nothing; a new share starts its pattern afresh.
    SimLoss later(7);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(later.lose(Direction::in, query("/ch/01/mix/fader"), 0.0));
    EXPECT_EQ(pattern(later, "/ch/01/mix/fader", 200, 0), lost);
    later.restart();
    EXPECT_EQ(pattern(later, "/ch/01/mix/fader", 200, 0), lost);
}

TEST(SimLoss, LosesTheShareAskedForInEachDirection) {
    SimLoss loss(1);
    int lostIn = 0, lostOut = 0, both = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const QByteArray datagram = query(QStringLiteral("/ch/%1/mix/fader")
                                              .arg(i % 32 + 1, 2, 10, QLatin1Char('0'))
                                              .toUtf8()
                                              .constData());
        const bool in = loss.lose(Direction::in, datagram, 0.6);
        const bool out = loss.lose(Direction::out, datagram, 0.6);
        lostIn += in;
        lostOut += out;
        both += in && out;
    }
    EXPECT_NEAR(double(lostIn) / n, 0.6, 0.02);
    EXPECT_NEAR(double(lostOut) / n, 0.6, 0.02);
    EXPECT_NEAR(double(both) / n, 0.36, 0.02); // the directions are independent
    for (double share : {0.0, 1.0}) {
        int lost = 0;
        for (int i = 0; i < 100; ++i)
            lost += loss.lose(Direction::in, query("/xinfo"), share);
        EXPECT_EQ(lost, int(100 * share));
    }
}
