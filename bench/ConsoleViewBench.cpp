#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/StripState.h"
#include "X32UI/controls/MeterLayer.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/views/ConsoleView.h"
#include "support/DemoConsole.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <ctime>
#include <memory>

using namespace x32;

namespace {

constexpr double framePeriod = 0.05; // 20 meter frames per second
constexpr int windowWidth = 1500;
constexpr int windowHeight = 860;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Counts paint events and the pixels they cover, meters (and the layers that paint them) and
// everything else apart.
class PaintCounter : public QObject {
public:
    long meterPaints = 0;
    long otherPaints = 0;
    double pixels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const bool meter =
                qobject_cast<ui::MeterView*>(watched) || qobject_cast<ui::MeterLayer*>(watched);
            (meter ? meterPaints : otherPaints)++;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A console whose strips carry names and colours, online (the demo console) or offline.
std::unique_ptr<X32Console> makeConsole(bool online) {
    if (online) return DemoConsole::make();
    auto console = std::make_unique<X32Console>(QUuid::createUuid(), QStringLiteral("Bench"),
                                                QStringLiteral("127.0.0.1"), 10023, false, false);
    int i = 0;
    for (StripState* s : console->allStrips()) {
        s->setName(QStringLiteral("Strip %1").arg(++i));
        s->setColor(i % 16);
        s->setFader(0.5f + 0.3f * float(std::sin(i)));
    }
    return console;
}

// The mixer screen of a console whose 80 meters all move, fed a meter frame every 50 ms as a
// console's meter data arrive, in a 1500×860 window. One iteration is one frame period on a
// running event loop: feeding the meters, laying out, repainting and flushing the window; the
// process CPU time it costs is the figure (the rest of the period is idle). Argument 1 runs the
// console offline: the strip area dimmed, the meters fed all the same.
void BM_ConsoleViewMeters(benchmark::State& state) {
    const bool offline = state.range(0) != 0;
    auto console = makeConsole(!offline);
    ui::ConsoleView view(*console, true, nullptr);
    view.resize(windowWidth, windowHeight);
    view.show();
    runFor(300);
    PaintCounter counter;
    qApp->installEventFilter(&counter);

    long frame = 0;
    double cpu = 0;
    const auto& strips = console->allStrips();
    for (auto _ : state) {
        const double start = processCpuSeconds();
        const double now = 10.0 + double(frame) * framePeriod;
        int i = 0;
        for (StripState* s : strips) {
            // A slow swell per strip with some flutter: every level moves each frame.
            const double phase = double(frame) * 0.21 + double(i++) * 0.37;
            const float amp =
                float(0.02 + 0.5 * (1 + std::sin(phase)) * (0.8 + 0.2 * std::cos(phase * 7)));
            MeterLevel& m = s->meter();
            m.update(amp, m.isStereo() ? std::optional(amp * 0.8f) : std::nullopt, now);
        }
        runFor(int(framePeriod * 1000));
        cpu += processCpuSeconds() - start;
        ++frame;
    }
    qApp->removeEventFilter(&counter);
    state.counters["cpu_ms_per_frame"] = cpu / double(frame) * 1000;
    state.counters["meter_paints_per_frame"] = double(counter.meterPaints) / double(frame);
    state.counters["other_paints_per_frame"] = double(counter.otherPaints) / double(frame);
    state.counters["kpixels_per_frame"] = counter.pixels / double(frame) / 1000;
}
BENCHMARK(BM_ConsoleViewMeters)
    ->ArgName("offline")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// Selecting another console in the sidebar builds a fresh screen: construction, the first
// layout and the first paint of the whole window, in a window that stays.
void BM_BuildConsoleView(benchmark::State& state) {
    auto console = makeConsole(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(windowWidth, windowHeight);
    window.show();
    runFor(100);
    double constructCpu = 0;
    long builds = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        auto view = std::make_unique<ui::ConsoleView>(*console, true, nullptr);
        constructCpu += processCpuSeconds() - start;
        layout->addWidget(view.get());
        view->show();
        QCoreApplication::sendPostedEvents();
        window.repaint();
        benchmark::DoNotOptimize(view.get());
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        ++builds;
    }
    state.counters["construct_ms"] = constructCpu / double(builds) * 1000;
}
BENCHMARK(BM_BuildConsoleView)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Widgets need an application; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
