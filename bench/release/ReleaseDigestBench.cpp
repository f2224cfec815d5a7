#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>

#include "service/DirectReleaseArtifact.h"

using namespace lumerant;

namespace {

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// The digest of a release-sized file read in 1 MiB pieces: its speed, and a peak memory that
// does not grow with the file.
void releaseDigest(benchmark::State &state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("release.AppImage"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray piece(1024 * 1024, 'r');
        for (qint64 written = 0; written < size; written += piece.size())
            file.write(piece);
    }
    const double before = peakResidentMegabytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(DirectReleaseArtifact::sha256(path));
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_growth_MB"] = peakResidentMegabytes() - before;
}

} // namespace

BENCHMARK(releaseDigest)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
