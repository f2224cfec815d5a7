#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

#include <QCoreApplication>
#include <QMetaProperty>

#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "support/EngineFixture.h"
#include "views/workspace/BatchComposerEngine.h"
#include "views/workspace/PromptComposerModel.h"
#include "views/workspace/WorkspaceViewState.h"

using namespace lumerant;
using lumerant::bench::Bench;

namespace {

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What the composer's bindings do on each `changed`: read every property again.
void readEveryProperty(const QObject &model)
{
    const QMetaObject *meta = model.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        benchmark::DoNotOptimize(meta->property(i).read(&model));
}

// Typing a new prompt while the recent prompts menu holds five prompts of 1 MB each: the GUI
// thread's own CPU time per key, from the keystroke until every binding has read the composer
// again and the events it posted have run. Qt's layout of the editor's text is not included.
void composerTypingWithLongRecentPrompts(benchmark::State &state)
{
    Bench bench;
    const auto engine = bench.engine(LumerantWorkflow::promptOnly);
    for (int i = 0; i < PromptSuggestions::recentPromptLimit; ++i) {
        HistoryRecord run;
        run.prompt = QString(1'000'000, QChar(u'a' + i));
        run.successes = 1;
        run.workflow = LumerantWorkflow::promptOnly;
        if (!QCoro::waitFor(bench.library.addHistory(run))) {
            state.SkipWithError("the history could not be written");
            return;
        }
    }
    Localizer localizer(bench.preferences, LocalizationTable::builtIn());
    localizer.setSelected(QStringLiteral("en"));
    WorkspaceViewState viewState;
    BatchComposerEngine composerEngine(*engine);
    PromptComposerModel composer(composerEngine, viewState, localizer, bench.library, bench.concurrency, Clock::system());
    if (composer.recentPromptTitles().size() != PromptSuggestions::recentPromptLimit) {
        state.SkipWithError("the recent prompts did not reach the composer");
        return;
    }
    // Every read-out announces its own change; the prompt's is the one every key sends, and each
    // notice is still charged a read of every property, the most a window of bindings could do.
    int notices = 0;
    QObject::connect(&composer, &PromptComposerModel::promptChanged, [&notices] { ++notices; });

    constexpr int keys = 40;
    const QString typed = QStringLiteral("a lighthouse at dusk, seen from the sea");
    QList<double> perKey;
    for (auto _ : state) {
        perKey.clear();
        composer.setPrompt(QString());
        QCoreApplication::processEvents();
        for (int key = 0; key < keys; ++key) {
            const double start = threadCpuMs();
            notices = 0;
            composer.setPrompt(typed.left(key % typed.size() + 1));
            for (int notice = 0; notice < std::max(notices, 1); ++notice)
                readEveryProperty(composer);
            QCoreApplication::processEvents();
            perKey.append(threadCpuMs() - start);
        }
    }
    std::sort(perKey.begin(), perKey.end());
    state.counters["keys"] = double(perKey.size());
    state.counters["median_key_ms"] = perKey.at(perKey.size() / 2);
    state.counters["longest_key_ms"] = perKey.last();
    state.counters["longest_key_to_frame"] = perKey.last() / 16.0;
}
BENCHMARK(composerTypingWithLongRecentPrompts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
