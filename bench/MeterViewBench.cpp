#include "X32Kit/model/MeterLevel.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

using namespace x32;

namespace {

constexpr int meterCount = 80;
constexpr double framePeriod = 0.05; // 20 frames per second

// Counts the meters' paint events, to show that every frame really repaints them.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A mixer-sized window of 80 meters (the main strip's stereo) on strip-coloured panels, fed a
// meter frame every 50 ms with levels that move every frame, as a console's meter data do. One
// iteration is one frame period on a running event loop: feeding, repainting and flushing the
// window; the process CPU time it costs is the figure (the rest of the period is idle).
void BM_MeterViews80At20fps(benchmark::State& state) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, ui::Theme::strip());
    window.setPalette(palette);
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(8);
    std::vector<std::unique_ptr<MeterLevel>> levels;
    PaintCounter counter;
    for (int i = 0; i < meterCount; ++i) {
        const bool stereo = i == 70;
        levels.push_back(std::make_unique<MeterLevel>(stereo));
        auto* view = new ui::MeterView(levels.back().get());
        if (state.range(0)) view->setBackdrop(ui::Theme::strip());
        view->setFixedSize(stereo ? 11 : 6, 220);
        view->installEventFilter(&counter);
        grid->addWidget(view, i / 40, i % 40);
    }
    window.show();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();

    long frame = 0;
    double cpu = 0;
    counter.paints = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        const double now = 10.0 + frame * framePeriod;
        for (int i = 0; i < meterCount; ++i) {
            // A slow swell per strip with some flutter: every level moves each frame.
            const double phase = frame * 0.21 + i * 0.37;
            const float amp =
                float(0.02 + 0.5 * (1 + std::sin(phase)) * (0.8 + 0.2 * std::cos(phase * 7)));
            levels[size_t(i)]->update(
                amp, levels[size_t(i)]->isStereo() ? std::optional(amp * 0.8f) : std::nullopt, now);
        }
        QEventLoop loop;
        QTimer::singleShot(int(framePeriod * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += processCpuSeconds() - start;
        ++frame;
    }
    state.counters["cpu_ms_per_frame"] = cpu / double(frame) * 1000;
    state.counters["repaints_per_frame"] = double(counter.paints) / double(frame);
}
BENCHMARK(BM_MeterViews80At20fps)
    ->ArgName("backdrop")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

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
