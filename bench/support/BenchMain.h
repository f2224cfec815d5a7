#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

namespace lumerant::bench {

// The benchmarks' main over a Qt application object of type `Application`, on the offscreen
// platform unless the run names another, so image, event-loop and coroutine code runs as it does
// in the app.
template<typename Application>
int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace lumerant::bench
