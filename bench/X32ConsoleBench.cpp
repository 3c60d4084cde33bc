// Inbound cost on the main thread (routed replies through handle(), meter frames), the time
// from connect() to the end of the first synchronisation against the simulator on loopback, with
// its ratio to the pacing floor (its 473 queries 7 to a 12 ms window, then the 0.5 s check), and
// the queries a restart with everything loaded costs, and the time a mirror takes to equal the
// console when most datagrams are lost.
#include "X32Kit/console/X32Console.h"
#include "support/MirrorCheck.h"
#include "x32sim/X32Sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include <benchmark/benchmark.h>

using namespace x32;

namespace {

std::unique_ptr<X32Console> makeConsole() {
    return std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("Bench"),
                                        QStringLiteral("127.0.0.1"), 10023, false, false);
}

// A mix of what a console reports: faders, names and processing values, all values changing.
std::vector<OSCMessage> routedMix(const X32Console& c) {
    std::vector<OSCMessage> msgs;
    for (int round = 0; round < 2; ++round) {
        for (const StripState* s : c.allStrips()) {
            const float v = round == 0 ? 0.25f : 0.5f;
            msgs.emplace_back(s->paths().fader, std::vector<OSCArgument>{OSCArgument(v)});
            msgs.emplace_back(s->paths().name,
                              std::vector<OSCArgument>{OSCArgument(
                                  round == 0 ? QStringLiteral("Vox") : QStringLiteral("Gtr"))});
            if (s->kind() != StripKind::dca)
                msgs.emplace_back(s->paths().base + QStringLiteral("/eq/1/g"),
                                  std::vector<OSCArgument>{OSCArgument(v)});
        }
    }
    return msgs;
}

void BM_HandleRoutedMessages(benchmark::State& state) {
    auto console = makeConsole();
    const std::vector<OSCMessage> msgs = routedMix(*console);
    size_t i = 0;
    for (auto _ : state) {
        console->handle(msgs[i]);
        if (++i == msgs.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleRoutedMessages);

QByteArray blob(int count, float value) {
    QByteArray b(4 + 4 * count, '\0');
    qToLittleEndian<qint32>(count, b.data());
    for (int i = 0; i < count; ++i)
        qToLittleEndian<float>(value * float(1 + i % 7) / 7.0f, b.data() + 4 + 4 * i);
    return b;
}

// One frame is a "/meters/0" blob (70 strips) and a "/meters/2" blob (main and mono).
void BM_MeterFrames(benchmark::State& state) {
    auto console = makeConsole();
    std::vector<OSCMessage> frames;
    for (int k = 0; k < 16; ++k) {
        const float level = 0.05f + 0.06f * float(k);
        frames.emplace_back(QStringLiteral("/meters/0"),
                            std::vector<OSCArgument>{OSCArgument(blob(70, level))});
        frames.emplace_back(QStringLiteral("/meters/2"),
                            std::vector<OSCArgument>{OSCArgument(blob(49, level))});
    }
    size_t i = 0;
    for (auto _ : state) {
        console->handle(frames[i]);
        console->handle(frames[i + 1]);
        i = (i + 2) % frames.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeterFrames);

constexpr double pacingFloor =
    (473 + ConsoleTiming::queriesPerWindow - 1) / ConsoleTiming::queriesPerWindow * 0.012 + 0.5;

bool spinUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_ConnectToSynced(benchmark::State& state) {
    SimOptions options;
    options.port = 0;
    X32Sim sim(options);
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    X32Console console(QUuid::createUuid(), QStringLiteral("Bench"), QStringLiteral("127.0.0.1"),
                       sim.port(), false, false);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        console.connect();
        if (!spinUntil([&] { return console.isSyncing(); }, 3000) ||
            !spinUntil([&] { return !console.isSyncing(); }, 10000)) {
            state.SkipWithError("no synchronisation");
            return;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["ratio_to_floor"] = seconds / pacingFloor;
        console.disconnect();
    }
}
BENCHMARK(BM_ConnectToSynced)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A console restarting while everything is loaded (every strip's processing, every bus's sends)
// and every headamp index moves, the case that once flooded a console. Counters: queries per
// address asked, the most queries in any 12 ms at the simulator, and the time to the end of the
// synchronisation. With a loss share (the argument, in per cent) the queries are compared with the
// retries the loss needs: an ask gets through with q = (1 - loss)^2 and is repeated up to six
// times.
void BM_RestartWithEverythingLoaded(benchmark::State& state) {
    const double loss = double(state.range(0)) / 100.0;
    SimOptions options;
    options.port = 0;
    X32Sim sim(options);
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    X32Console console(QUuid::createUuid(), QStringLiteral("Bench"), QStringLiteral("127.0.0.1"),
                       sim.port(), false, false);
    X32Console::Timing timing;
    timing.ioTick = 0.1;
    timing.silenceOnline = 0.5;
    timing.silenceConnecting = 0.4;
    console.setTiming(timing);
    int gaveUp = 0;
    console.setTrafficLog([&](const QString& line) {
        if (line.startsWith(QStringLiteral("sync: "))) ++gaveUp;
    });
    console.connect();
    if (!spinUntil([&] { return console.isSyncing(); }, 3000) ||
        !spinUntil([&] { return !console.isSyncing(); }, 10000)) {
        state.SkipWithError("no first synchronisation");
        return;
    }
    for (StripState* s : console.channels())
        console.loadProcessing(*s);
    spinUntil([&] { return !console.isSyncing(); }, 20000);
    int round = 0;
    for (auto _ : state) {
        SimFaults silent;
        silent.silent = true;
        sim.setFaults(silent);
        spinUntil([&] { return console.state().kind() == ConnectionState::Kind::noResponse; },
                  3000);
        for (StripState* s : console.allStrips())
            console.loadProcessing(*s);
        for (int b = 1; b <= 16; ++b)
            console.requestSends(b);
        ++round;
        for (int n = 1; n <= 32; ++n)
            sim.setValue(QStringLiteral("/-ha/%1/index").arg(n - 1, 2, 10, QLatin1Char('0')),
                         OSCArgument(std::int32_t((n + 40 * round) % 128)));
        sim.clearReceived();
        gaveUp = 0;
        SimFaults lossy;
        lossy.dropShare = loss;
        sim.setFaults(lossy);
        QElapsedTimer t;
        t.start();
        if (!spinUntil([&] { return console.isSyncing(); }, 5000) ||
            !spinUntil([&] { return !console.isSyncing(); }, 60000)) {
            state.SkipWithError("no synchronisation after the restart");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const double until = sim.now();
        sim.setFaults({});
        std::vector<double> times;
        QSet<QString> addresses;
        for (const auto& r : sim.receivedMessages()) {
            const OSCMessage& m = r.message;
            if (!m.arguments.empty() || r.time > until || m.address == u"/xinfo" ||
                m.address == u"/info" || m.address == u"/xremote")
                continue;
            times.push_back(r.time);
            addresses.insert(m.address);
        }
        std::sort(times.begin(), times.end());
        int busiest = 0;
        for (size_t i = 0, j = 0; i < times.size(); ++i) {
            while (j < times.size() && times[j] < times[i] + 0.012)
                ++j;
            busiest = std::max(busiest, int(j - i));
        }
        const double q = (1 - loss) * (1 - loss);
        const double needed = double(addresses.size()) * (1 - std::pow(1 - q, 6)) / q;
        state.counters["addresses"] = double(addresses.size());
        state.counters["queries"] = double(times.size());
        state.counters["queries_per_address"] = double(times.size()) / double(addresses.size());
        state.counters["queries_to_needed"] = double(times.size()) / needed;
        state.counters["busiest_12ms"] = busiest;
        state.counters["give_up_lines"] = gaveUp;
    }
}
BENCHMARK(BM_RestartWithEverythingLoaded)
    ->Arg(0)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A connection under heavy loss (the argument, in per cent, each way, by the simulator's fixed
// pattern) at the console's own timings: every value of the mirror differs from a fresh one's, and
// writes (one of them refused) are made while the first synchronisation runs. Measured: the time
// from connect() until every mirrored and written value equals the console's, the queries and all
// datagrams the program sent meanwhile, and the addresses the synchronisation gave up; after
// 300 s without convergence, the values still wrong.
void BM_ConvergeUnderLoss(benchmark::State& state) {
    const double loss = double(state.range(0)) / 100.0;
    for (auto _ : state) {
        SimOptions options;
        options.port = 0;
        options.faults.dropShare = loss;
        options.faults.disagree.insert(test::refusedFader());
        X32Sim sim(options);
        if (!sim.start()) {
            state.SkipWithError("simulator did not start");
            return;
        }
        X32Console console(QUuid::createUuid(), QStringLiteral("Bench"),
                           QStringLiteral("127.0.0.1"), sim.port(), false, false);
        int gaveUp = 0;
        console.setTrafficLog([&](const QString& line) {
            if (line.startsWith(QStringLiteral("sync: no reply for ")))
                gaveUp += line.section(u' ', 4, 4).toInt();
        });
        if (!test::changeEveryMirroredValue(console, sim)) {
            state.SkipWithError("simulator refused a value");
            return;
        }
        sim.clearReceived();
        QElapsedTimer t;
        t.start();
        console.connect();
        if (!spinUntil([&] { return console.state().isOnline(); }, 10000)) {
            state.SkipWithError("no connection");
            return;
        }
        test::writeWhileSynchronising(console);
        QElapsedTimer lastCompare;
        lastCompare.start();
        const bool converged = spinUntil(
            [&] {
                if (lastCompare.elapsed() < 100) return false;
                lastCompare.restart();
                return test::mirrorDifferences(console, sim).isEmpty();
            },
            300000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        // Without convergence: how many values were still wrong at the end of the wait.
        state.counters["still_wrong"] =
            converged ? 0.0 : double(test::mirrorDifferences(console, sim).size());
        int queries = 0;
        const auto received = sim.receivedMessages();
        for (const auto& r : received)
            queries += r.message.arguments.empty();
        state.counters["seconds"] = seconds;
        state.counters["queries"] = queries;
        state.counters["datagrams"] = double(received.size());
        state.counters["given_up"] = gaveUp;
        console.disconnect();
    }
}
BENCHMARK(BM_ConvergeUnderLoss)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
