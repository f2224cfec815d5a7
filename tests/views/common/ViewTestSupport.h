#pragma once

#include <deque>
#include <map>
#include <memory>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTask>

#include "library/LibraryDocuments.h"
#include "library/LibraryStore.h"
#include "localisation/Localizer.h"
#include "views/history/RemoteHistoryService.h"
#include "views/root/RootViewLink.h"

namespace lumerant::test {

// Turns the event loop until the condition holds (background work and fake answers arrive on
// later turns); false after ten seconds.
template <typename Condition>
bool turnUntil(Condition condition)
{
    return QTest::qWaitFor(condition, 10'000);
}

// Library documents that load the given lists and hold every write until the test answers it; the
// answer reaches the store on a later turn.
class HeldLibraryDocuments final : public LibraryDocuments
{
public:
    HeldLibraryDocuments(QList<HistoryRecord> history, QList<PromptPreset> presets)
        : m_history(std::move(history)), m_presets(std::move(presets))
    {
    }
    ~HeldLibraryDocuments() override
    {
        while (!m_writes.empty())
            answerNext(PersistenceWriteResult::superseded());
    }

    QCoro::Task<LibraryDocumentLoad<HistoryRecord>> loadHistory() override { co_return {m_history, true, {}}; }
    QCoro::Task<LibraryDocumentLoad<PromptPreset>> loadPresets() override { co_return {m_presets, true, {}}; }
    QCoro::Task<PersistenceWriteResult> writeHistory(QList<HistoryRecord>, quint64) override { return hold(); }
    QCoro::Task<PersistenceWriteResult> writePresets(QList<PromptPreset>, quint64) override { return hold(); }

    // What the next load of the history finds.
    void setHistory(QList<HistoryRecord> history) { m_history = std::move(history); }
    qsizetype pendingWrites() const { return qsizetype(m_writes.size()); }
    // Answers the oldest write still held.
    void answerNext(PersistenceWriteResult result)
    {
        std::shared_ptr<QPromise<PersistenceWriteResult>> promise = m_writes.front();
        m_writes.pop_front();
        promise->addResult(std::move(result));
        promise->finish();
    }

private:
    static QCoro::Task<PersistenceWriteResult> awaitAnswer(QFuture<PersistenceWriteResult> future)
    {
        co_return co_await future;
    }
    QCoro::Task<PersistenceWriteResult> hold()
    {
        auto promise = std::make_shared<QPromise<PersistenceWriteResult>>();
        promise->start();
        m_writes.push_back(promise);
        return awaitAnswer(promise->future());
    }

    QList<HistoryRecord> m_history;
    QList<PromptPreset> m_presets;
    std::deque<std::shared_ptr<QPromise<PersistenceWriteResult>>> m_writes;
};

// A loaded library store over held documents.
struct HeldLibrary
{
    HeldLibrary(QList<HistoryRecord> history = {}, QList<PromptPreset> presets = {})
    {
        auto held = std::make_unique<HeldLibraryDocuments>(std::move(history), std::move(presets));
        documents = held.get();
        store = std::make_unique<LibraryStore>(std::move(held));
        QCoro::waitFor(store->loadPersistedContent());
    }

    HeldLibraryDocuments *documents = nullptr;
    std::unique_ptr<LibraryStore> store;
};

// The root view as the pages see it.
class FakeRootView final : public RootViewLink
{
public:
    QString promptOnlyPrompt() const override { return prompt; }
    void setPromptOnlyPrompt(const QString &value) override { prompt = value; }
    void showPromptOnlyWorkspace() override { ++workspaceShown; }

    QString prompt;
    int workspaceShown = 0;
};

// A promise answered on a later turn of the event loop, so ordering faults show.
template <typename T>
QCoro::Task<T> answerLater(T value)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QTimer::singleShot(0, [promise, value] {
        promise->addResult(value);
        promise->finish();
    });
    co_return co_await promise->future();
}

// The backend's history as a test scripts it. Listing answers come from `historyAnswers` in turn
// (a held answer when none is left); downloads from `downloads` by result id (invalidResponse for
// an unregistered one). Every answer arrives on a later turn.
class FakeRemoteHistory final : public RemoteHistoryService
{
public:
    using HistoryAnswer = Result<QList<RemoteHistoryRecord>, AppError>;
    using DownloadAnswer = Result<QByteArray, AppError>;

    QCoro::Task<HistoryAnswer> remoteHistory() override
    {
        ++historyRequests;
        if (historyAnswers.empty())
            return holdHistory();
        HistoryAnswer answer = historyAnswers.front();
        historyAnswers.pop_front();
        return answerLater(answer);
    }
    QCoro::Task<DownloadAnswer> downloadRemoteHistoryResult(RemoteHistoryResult result, QUuid) override
    {
        downloadOrder.append(result.id);
        const auto found = downloads.find(result.id);
        return answerLater(found == downloads.end() ? DownloadAnswer(AppError::invalidResponse()) : found->second);
    }

    // Answers the listing request that is held.
    void answerHeld(HistoryAnswer answer)
    {
        held->addResult(std::move(answer));
        held->finish();
        held.reset();
    }

    std::deque<HistoryAnswer> historyAnswers;
    std::map<QUuid, DownloadAnswer> downloads;
    int historyRequests = 0;
    QList<QUuid> downloadOrder;

private:
    QCoro::Task<HistoryAnswer> holdHistory()
    {
        // The request keeps its own promise: a later held request must not cancel this one.
        const auto promise = std::make_shared<QPromise<HistoryAnswer>>();
        held = promise;
        promise->start();
        co_return co_await promise->future();
    }

    std::shared_ptr<QPromise<HistoryAnswer>> held;
};

} // namespace lumerant::test
