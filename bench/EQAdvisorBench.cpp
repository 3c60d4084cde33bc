#include "X32Kit/eq/EQAdvisor.h"
#include "X32Kit/model/EQMath.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace x32;

namespace {

// A measured male voice that needs the full budget: two resonances and broad deviations, so the
// call does all its work (resonance search and four broad moves with their response updates).
QList<float> roughVoice() {
    QList<float> spectrum = EQAdvisor::target(Instrument::maleVocal);
    for (int k = 0; k < EQMath::rtaBins; ++k)
        spectrum[k] += -30.0f + 6.0f * std::sin(k * 0.35f) + 2.0f * std::cos(k * 1.7f);
    spectrum[45] += 14;
    spectrum[70] += 10;
    return spectrum;
}

void BM_SuggestMeasured(benchmark::State& state) {
    const QList<float> spectrum = roughVoice();
    qsizetype notes = 0;
    for (auto _ : state) {
        EQSuggestion suggestion =
            EQAdvisor::suggest(Instrument::maleVocal, StripKind::channel, spectrum);
        notes = suggestion.notes.size();
        benchmark::DoNotOptimize(suggestion);
    }
    // The low-cut line and one line per move: 5 when the whole budget was used.
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_SuggestMeasured)->Unit(benchmark::kMicrosecond);

void BM_StartingPoint(benchmark::State& state) {
    for (auto _ : state) {
        EQSuggestion suggestion = EQAdvisor::startingPoint(Instrument::kick, StripKind::channel);
        benchmark::DoNotOptimize(suggestion);
    }
}
BENCHMARK(BM_StartingPoint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
