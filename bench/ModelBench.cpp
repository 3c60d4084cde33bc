#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/StripState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <vector>

using namespace x32;

namespace {

// One EQ graph redraw: 181 points from 20 Hz to 20 kHz for a bus (6 bands), every band active,
// values read from the strip's processing state as the editor does.
void BM_EQTotal181Points6Bands(benchmark::State& state) {
    ProcessingState processing;
    for (const Processing::Band& b : Processing::bands(StripKind::bus)) {
        processing.set(b.type.key, 2);
        processing.set(b.gain.key, 0.7f);
    }
    std::vector<double> freqs;
    for (int i = 0; i < 181; ++i)
        freqs.push_back(20 * std::pow(1000.0, i / 180.0));
    const EQMath::ValueOf value = [&](const ProcParam& p) { return processing.value(p); };
    for (auto _ : state) {
        double sum = 0;
        for (double f : freqs)
            sum += EQMath::total(f, StripKind::bus, true, true, value);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 181);
}
BENCHMARK(BM_EQTotal181Points6Bands);

// One meter frame for a console: 80 strips (main stereo), each meter observed by one receiver
// as the mixer screen does, with levels that move every frame.
void BM_MeterFrame80Strips(benchmark::State& state) {
    std::vector<std::unique_ptr<StripState>> strips;
    for (StripKind kind : allStripKinds)
        for (int n = 1; n <= count(kind); ++n)
            strips.push_back(std::make_unique<StripState>(kind, n));
    long redraws = 0;
    QObject receiver;
    for (auto& s : strips) {
        MeterLevel* m = &s->meter();
        for (auto signal :
             {&MeterLevel::levelChanged, &MeterLevel::peakChanged, &MeterLevel::levelRChanged,
              &MeterLevel::peakRChanged, &MeterLevel::clipChanged})
            QObject::connect(m, signal, &receiver, [&redraws] { ++redraws; });
    }
    // A slowly varying programme level per strip; 50 frames a second.
    std::vector<float> wave(256);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.05f + 0.9f * static_cast<float>(0.5 + 0.5 * std::sin(i * 0.1));
    double now = 0;
    std::size_t frame = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < strips.size(); ++i) {
            const float sample = wave[(frame + i * 7) % wave.size()];
            MeterLevel& m = strips[i]->meter();
            m.update(sample, m.isStereo() ? std::optional<float>(sample * 0.9f) : std::nullopt,
                     now);
        }
        ++frame;
        now += 0.02;
    }
    state.counters["signalsPerFrame"] =
        benchmark::Counter(static_cast<double>(redraws) / static_cast<double>(frame));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(strips.size()));
}
BENCHMARK(BM_MeterFrame80Strips);

// Inbound processing values that the periodic re-read finds unchanged: the common case.
void BM_ProcessingSetUnchanged(benchmark::State& state) {
    ProcessingState processing;
    const QList<ProcParam> params = Processing::params(StripKind::channel);
    for (const ProcParam& p : params)
        processing.set(p.key, p.defaultValue);
    qsizetype i = 0;
    for (auto _ : state) {
        const ProcParam& p = params[i];
        processing.set(p.key, p.defaultValue);
        i = (i + 1) % params.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessingSetUnchanged);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
