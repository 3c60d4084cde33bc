// Synchronisation against the console simulator when many synchronisations overlap: a console
// that restarts while everything is loaded and every headamp index changes, the same with a lossy
// network, a network that loses most datagrams, and a console that reports headamp changes without
// pause. Whatever overlaps, queries leave through one pacer, each address is asked about once when
// nothing is lost, the synchronisation ends and the poll keeps running, and the mirror ends equal
// to the console.
#include "ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/X32Types.h"
#include "support/MirrorCheck.h"
#include "x32sim/SimSubscriptions.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace x32;
using x32::test::busiestWindow;
using x32::test::spin;
using x32::test::waitUntil;
using Fixture = x32::test::ConsoleRig;

namespace {

// Queries of the synchronisation, the poll and the confirmations: every argument-less message
// but the information queries and the keep-alive, which leave on their own schedule.
bool isPacedQuery(const OSCMessage& m) {
    return m.arguments.empty() && m.address != u"/xinfo" && m.address != u"/info" &&
           m.address != u"/xremote";
}

struct Traffic {
    std::vector<double> times;      // every paced query, in arrival order
    QHash<QString, int> perAddress; // queries per address
    int total() const { return int(times.size()); }
};

Traffic pacedQueries(const X32Sim& sim, double until) {
    Traffic t;
    for (const auto& r : sim.receivedMessages()) {
        if (!isPacedQuery(r.message) || r.time > until) continue;
        t.times.push_back(r.time);
        t.perAddress[r.message.address] += 1;
    }
    std::sort(t.times.begin(), t.times.end());
    return t;
}

QString headampIndexAddress(int channel) {
    return QStringLiteral("/-ha/%1/index").arg(channel - 1, 2, 10, QLatin1Char('0'));
}
QString headampAddress(int h, const char* leaf) {
    return QStringLiteral("/headamp/%1/").arg(h, 3, 10, QLatin1Char('0')) + QLatin1String(leaf);
}

// Every mirrored value of the console equals the simulator's.
void expectMirrorEqualsSimulator(const X32Console& c, const X32Sim& sim) {
    int compared = 0;
    for (const StripState* s : c.allStrips()) {
        SCOPED_TRACE(s->id().toStdString());
        const StripPaths& p = s->paths();
        EXPECT_EQ(sim.value(p.name)->stringValue(), s->name());
        EXPECT_EQ(sim.value(p.fader)->floatValue(), s->fader());
        EXPECT_EQ(sim.value(p.on)->intValue(), s->on() ? 1 : 0);
        if (hasPan(s->kind())) {
            EXPECT_EQ(sim.value(p.pan)->floatValue(), s->pan());
        }
        if (hasBusSends(s->kind())) {
            for (int b = 1; b <= 16; ++b)
                EXPECT_EQ(sim.value(p.send(b))->floatValue(), s->sends()[size_t(b - 1)]) << b;
        }
        for (const ProcParam& param : Processing::params(s->kind())) {
            if (param.isHeadamp()) continue;
            const auto v = sim.value(p.base + QLatin1Char('/') + param.key);
            ASSERT_TRUE(v) << param.key.toStdString();
            EXPECT_EQ(param.wireValue(*v), s->processing().value(param)) << param.key.toStdString();
            ++compared;
        }
        if (s->kind() == StripKind::channel) {
            const auto h = s->processing().headamp();
            ASSERT_TRUE(h);
            EXPECT_EQ(sim.value(headampIndexAddress(s->index()))->intValue(), *h);
            EXPECT_EQ(Processing::headampGain().wireValue(*sim.value(headampAddress(*h, "gain"))),
                      s->processing().value(Processing::headampGain()));
            EXPECT_EQ(Processing::phantom().wireValue(*sim.value(headampAddress(*h, "phantom"))),
                      s->processing().value(Processing::phantom()));
        }
    }
    EXPECT_GT(compared, 3000);
}

// Everything an engineer can have open at once: every strip's processing and every bus's sends.
void loadEverything(X32Console& c) {
    for (StripState* s : c.allStrips())
        c.loadProcessing(*s);
    for (int b = 1; b <= 16; ++b)
        c.requestSends(b);
}

// The console restarts: silent long enough to be declared so, every headamp index moved.
void restartWithNewHeadamps(Fixture& f) {
    f.setSilent(true);
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::noResponse));
    loadEverything(*f.console); // remembered for the next answer; nothing is sent while silent
    for (int n = 1; n <= 32; ++n) {
        // Every channel on a headamp of its own, none of them the one it had.
        ASSERT_TRUE(f.sim.setValue(headampIndexAddress(n), OSCArgument(std::int32_t(63 + n))));
        ASSERT_TRUE(f.sim.setValue(headampAddress(63 + n, "gain"),
                                   OSCArgument(Processing::headampGain().wire(float(n)))));
    }
    f.sim.clearReceived();
    f.log.clear();
    f.setSilent(false);
}

} // namespace

TEST(X32ConsoleSync, RestartWithEverythingLoadedAsksEachAddressAboutOnce) {
    Fixture f;
    f.connectAndSync();
    for (StripState* ch : f.console->channels())
        f.console->loadProcessing(*ch);
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 15000));
    ASSERT_TRUE(f.ch(1).processing().headamp());

    restartWithNewHeadamps(f);
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected));
    ASSERT_TRUE(waitUntil([&] { return f.console->isSyncing(); }, 3000));
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 30000));
    const double finished = f.sim.now();

    const Traffic t = pacedQueries(f.sim, finished);
    // Strips, mute groups, scene and selection, all processing, all sends, and the 32 new
    // headamps' gain and phantom on top of the 32 old ones: about 4,400 addresses.
    EXPECT_GT(t.perAddress.size(), 4300);
    EXPECT_LE(t.total(), int(1.1 * double(t.perAddress.size())))
        << t.total() << " queries for " << t.perAddress.size() << " addresses";
    EXPECT_LE(busiestWindow(t.times), 8);
    EXPECT_TRUE(f.log.filter(QStringLiteral("sync: ")).isEmpty())
        << f.log.filter(QStringLiteral("sync: ")).join(u'\n').toStdString();
    expectMirrorEqualsSimulator(*f.console, f.sim);
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ(f.ch(n).processing().headamp(), std::optional<int>(63 + n));
}

TEST(X32ConsoleSync, LossyNetworkCostsOnlyTheRetriesTheLossNeeds) {
    X32Console::Timing timing = Fixture::fastTiming();
    timing.retrySlack = 0.15;
    // The background poll, which goes on while the synchronisation waits for replies, stays out
    // of it: only the synchronisation's own queries are counted.
    timing.pollFirst = 600;
    Fixture f(timing);
    f.connectAndSync();
    for (int b = 1; b <= 4; ++b)
        f.console->requestSends(b);
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 5000));

    SimFaults lossy;
    lossy.dropShare = 0.3;
    f.sim.setFaults(lossy);
    f.sim.clearReceived();
    f.log.clear();
    f.console->refresh();
    ASSERT_TRUE(f.console->isSyncing());
    ASSERT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 30000));
    const double finished = f.sim.now();
    f.sim.setFaults({});

    const Traffic t = pacedQueries(f.sim, finished);
    const double n = double(t.perAddress.size());
    EXPECT_EQ(t.perAddress.size(), 473 + 4 * 48);
    // A query and its reply each get through with 0.7: an ask succeeds with q = 0.49, and an
    // address is asked until it succeeds, six times at most.
    const double q = 0.7 * 0.7;
    const double needed = n * (1 - std::pow(1 - q, 6)) / q;
    EXPECT_NEAR(double(t.total()) / needed, 1.0, 0.12)
        << t.total() << " queries, " << needed << " needed";
    for (auto it = t.perAddress.cbegin(); it != t.perAddress.cend(); ++it)
        EXPECT_LE(it.value(), 6) << it.key().toStdString();
    EXPECT_LE(busiestWindow(t.times), 8);

    // What was given up was asked six times; the log names some of them.
    const QStringList gaveUp = f.log.filter(QStringLiteral("sync: no reply for "));
    for (const QString& line : gaveUp) {
        const QString examples = line.section(QStringLiteral("e.g. "), 1);
        for (const QString& address : examples.split(QStringLiteral(", ")))
            EXPECT_EQ(t.perAddress.value(address), 6) << address.toStdString();
    }
}

// Six datagrams in ten lost each way, from the first: an address is answered at one ask in six on
// average, and a few need dozens. At the console's own timings every mirrored value (all of them
// different from a fresh mirror's) and every written one, a refused write among them, equals the
// console within a minute. The loss is the simulator's fixed pattern, so every run loses the same
// datagrams.
TEST(X32ConsoleSync, UnderHeavyLossMirrorAndWritesEqualTheConsoleWithinAMinute) {
    SimFaults lossy;
    lossy.dropShare = 0.6;
    const QString refused = x32::test::refusedFader();
    lossy.disagree.insert(refused);
    Fixture f(X32Console::Timing{}, lossy);
    ASSERT_TRUE(x32::test::changeEveryMirroredValue(*f.console, f.sim));
    f.sim.clearReceived();

    QElapsedTimer sinceConnect;
    sinceConnect.start();
    f.console->connect();
    ASSERT_TRUE(f.waitFor(ConnectionState::Kind::connected, 10000));
    x32::test::writeWhileSynchronising(*f.console);

    QStringList differ;
    const bool converged = waitUntil(
        [&] {
            differ = x32::test::mirrorDifferences(*f.console, f.sim);
            return differ.isEmpty();
        },
        int(60000 - sinceConnect.elapsed()));
    EXPECT_TRUE(converged) << differ.size() << " values differ after "
                           << sinceConnect.elapsed() / 1000 << " s, e.g. "
                           << differ.mid(0, 5).join(u' ').toStdString();
    EXPECT_NE(f.sim.value(refused)->floatValue(), 0.8f);
    EXPECT_FALSE(f.log.filter(QStringLiteral("sync: no reply for ")).isEmpty())
        << "the loss was meant to exhaust the synchronisation's asks";
}

// A console that reports headamp index changes without pause, fast without loss or slowly with
// loss: every report starts the synchronisation of a headamp's gain and phantom. The background
// poll keeps walking the mirror meanwhile, and the synchronisation ends within a few seconds of
// the last report.
TEST(X32ConsoleSync, SteadyHeadampReportsLeaveThePollRunningAndEndSoonAfter) {
    struct Row {
        const char* name;
        int everyMs;
        double loss;
    };
    for (const Row& row :
         {Row{"200 per second, nothing lost", 5, 0.0}, Row{"5 per second, 30 % lost", 200, 0.3}}) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.connectAndSync();
        SimFaults faults;
        faults.dropShare = row.loss;
        f.sim.setFaults(faults);
        f.sim.clearReceived();

        QElapsedTimer stream;
        stream.start();
        int step = 0;
        while (stream.elapsed() < 3000) {
            const int channel = step % 32;
            // Never the index the channel has: 32 steps later it moves by 96.
            ASSERT_TRUE(f.sim.setValue(headampIndexAddress(channel + 1),
                                       OSCArgument(std::int32_t((step * 7) % 128))));
            ++step;
            spin(row.everyMs);
        }
        const double streamTime = double(stream.elapsed()) / 1000.0;
        int walked = 0;
        for (const auto& r : f.sim.receivedMessages())
            walked += isPacedQuery(r.message) && !r.message.address.startsWith(u"/headamp/");
        // Eight every 25 ms: 320 a second when nothing holds the poll back.
        EXPECT_GT(walked, int(0.25 * 320 * streamTime)) << step << " reports";

        QElapsedTimer after;
        after.start();
        EXPECT_TRUE(waitUntil([&] { return !f.console->isSyncing(); }, 5000))
            << "still synchronising " << after.elapsed() << " ms after the last report";
        f.sim.setFaults({});
    }
}

// A console back after silence may have restarted and forgotten who listens to it. What it changes
// after answering a synchronisation's query, before that synchronisation ends, reaches the mirror
// through its reports: the synchronisation never ends on a value the console no longer holds. The
// background poll, which would mend it later, stays out. Both ways of coming back: a connected
// console that restarts, and one still starting while the program connects.
TEST(X32ConsoleSync, WhatTheConsoleChangesWhileSynchronisingIsMirroredWhenItEnds) {
    const QString xremote = QStringLiteral("/xremote");
    const QString name = QStringLiteral("/ch/01/config/name");
    for (const bool connectedBefore : {true, false}) {
        SCOPED_TRACE(connectedBefore ? "the console restarts" : "the console starts late");
        X32Console::Timing timing = Fixture::fastTiming();
        timing.pollFirst = 600;
        timing.retrySlack = 0.15;
        Fixture f(timing);
        if (connectedBefore) f.connectAndSync();
        f.setSilent(true);
        if (!connectedBefore) f.console->connect();
        ASSERT_TRUE(f.waitFor(ConnectionState::Kind::noResponse));

        // The console forgets its listeners right after the program's latest renewal, and
        // answers again.
        const int renewals = f.sim.receivedCount(xremote);
        ASSERT_TRUE(waitUntil([&] { return f.sim.receivedCount(xremote) > renewals; }));
        f.sim.advanceClock(SimSubscriptions::lifetime);
        ASSERT_EQ(f.sim.remoteClientCount(), 0);
        const int asked = f.queries(name);
        f.setSilent(false);

        ASSERT_TRUE(waitUntil([&] { return f.queries(name) > asked; }));
        ASSERT_TRUE(f.console->isSyncing());
        ASSERT_TRUE(f.sim.setValue(name, OSCArgument(QStringLiteral("Changed"))));
        std::optional<QString> atEnd;
        QObject::connect(f.console.get(), &X32Console::isSyncingChanged, [&] {
            if (!f.console->isSyncing() && !atEnd) atEnd = f.ch(1).name();
        });
        ASSERT_TRUE(waitUntil([&] { return atEnd.has_value(); }, 5000));
        EXPECT_EQ(*atEnd, QStringLiteral("Changed"));
    }
}
