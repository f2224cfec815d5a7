#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "CrashHarness.h"

using namespace lumerant;

namespace {

// A few hundred kills of a process saving presets and history; fails when an acknowledged save is
// lost, a document no longer decodes, or a temporary file outlives the start-up sweep.
void CrashConsistency(benchmark::State &state)
{
    const int rounds = int(state.range(0));
    test::CrashRounds result;
    for (auto _ : state) {
        QTemporaryDir folder;
        result = test::runCrashRounds(folder.path(), rounds, 20261214u, 60);
    }
    state.counters["rounds"] = double(result.rounds);
    state.counters["acknowledged"] = double(result.acknowledged);
    state.counters["lost"] = double(result.lost.size());
    state.counters["temporariesBeforeSweep"] = double(result.temporariesLeft);
    state.counters["temporariesAfterSweep"] = double(result.temporariesAfterSweep.size());
    state.counters["roundsPerSecond"] = benchmark::Counter(double(result.rounds), benchmark::Counter::kIsRate);
    if (!result.lost.isEmpty() || !result.undecodable.isEmpty() || !result.temporariesAfterSweep.isEmpty())
        state.SkipWithError("an acknowledged save was lost, a document broke or a temporary file was left");
}

} // namespace

BENCHMARK(CrashConsistency)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
