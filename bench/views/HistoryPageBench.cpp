#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include "base/Background.h"
#include "base/Preferences.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "support/BenchHistory.h"
#include "support/StallMeter.h"
#include "views/history/HistoryCalendar.h"
#include "views/history/HistoryListModel.h"
#include "views/history/HistoryPage.h"
#include "views/common/LocaleDates.h"
#include "views/history/RemoteHistoryService.h"

using namespace lumerant;
using namespace lumerant::bench;

namespace {

class NoRemoteHistory final : public RemoteHistoryService
{
public:
    QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> remoteHistory() override { co_return QList<RemoteHistoryRecord>(); }
    QCoro::Task<Result<QByteArray, AppError>> downloadRemoteHistoryResult(RemoteHistoryResult, QUuid) override
    {
        co_return AppError::invalidResponse();
    }
};

// What a list view asks of the rows it shows.
void drawShownCards(const HistoryListModel &cards)
{
    const QHash<int, QByteArray> roles = cards.roleNames();
    for (int row = 0; row < std::min(cards.rowCount(), 12); ++row) {
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            benchmark::DoNotOptimize(cards.data(cards.index(row), role.key()));
    }
}

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How long the GUI thread works until a change reaches the list model (and the first cards are
// drawn), in its own CPU time: the machine is shared, so wall time also counts other processes.
// The longest over the iterations, against one frame of 16 ms.
template <typename Change>
double measure(const std::unique_ptr<HistoryPage> &page, Change change)
{
    const double start = threadCpuMs();
    change();
    drawShownCards(page->records());
    return threadCpuMs() - start;
}

void BM_HistoryPageOn16MiBHistory(benchmark::State &state)
{
    QTemporaryDir root;
    {
        QFile file(root.filePath(QStringLiteral("history.json")));
        file.open(QIODevice::WriteOnly);
        file.write(historyDocument(root.filePath(QStringLiteral("output"))));
    }
    LibraryStore store{Persistence(root.path())};
    QCoro::waitFor(store.loadPersistedContent());
    Preferences preferences(QStringLiteral("bench"), root.filePath(QStringLiteral("config")));
    Localizer localizer(preferences, LocalizationTable::builtIn());
    localizer.setSelected(QStringLiteral("en"));

    // As the application does at start-up, off the GUI thread.
    const auto preload = [] { LocaleDates::preload({QStringLiteral("en_US")}); };
    QCoro::waitFor(runInBackground(preload));

    double firstOpen = -1, open = 0, openBusy = 0, filter = 0, firstCharacter = 0, character = 0, day = 0, loadedDay = 0;
    qsizetype firstWindow = 0, matchingFirstCharacter = 0;
    for (auto _ : state) {
        std::unique_ptr<HistoryPage> page;
        StallMeter meter;
        const double opening = measure(page, [&] {
            page = std::make_unique<HistoryPage>(store, localizer, nullptr, std::make_shared<NoRemoteHistory>(), nullptr);
        });
        // The first page of the process also makes the GUI thread's date formatter.
        if (firstOpen < 0)
            firstOpen = opening;
        else
            open = std::max(open, opening);
        // The user looks at the page for a moment; the search texts are folded meanwhile.
        meter.reset();
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        openBusy = std::max(openBusy, meter.largestBusyMs());
        firstWindow = page->records().rowCount();
        loadedDay = std::max(loadedDay, measure(page, [&] { page->loadNextHistoryPage(); }));
        filter = std::max(filter, measure(page, [&] { page->setResultFilter(HistoryResultFilter::failures); }));
        // "p" matches every record: progressive loading ends and all of them reach the model.
        firstCharacter = std::max(firstCharacter, measure(page, [&] { page->setQuery(QStringLiteral("p")); }));
        matchingFirstCharacter = page->records().rowCount();
        character = std::max(character, measure(page, [&] { page->setQuery(QStringLiteral("product 12")); }));
        character = std::max(character, measure(page, [&] { page->setQuery(QStringLiteral("product 123")); }));
        character = std::max(character, measure(page, [&] { page->setQuery(QStringLiteral("product 12")); }));
        page->setQuery(QString());
        day = std::max(day, measure(page, [&] {
                           page->calendar().chooseDay(store.history()[store.history().size() / 2].date.date());
                       }));
    }
    state.counters["records"] = double(store.historyCount());
    state.counters["first_window_rows"] = double(firstWindow);
    state.counters["first_open_ms"] = firstOpen;
    state.counters["open_ms"] = open;
    state.counters["after_open_gui_busy_ms"] = openBusy;
    state.counters["loaded_day_ms"] = loadedDay;
    state.counters["result_filter_ms"] = filter;
    state.counters["first_character_ms"] = firstCharacter;
    state.counters["first_character_rows"] = double(matchingFirstCharacter);
    state.counters["typed_character_ms"] = character;
    state.counters["chosen_day_ms"] = day;
}
BENCHMARK(BM_HistoryPageOn16MiBHistory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
