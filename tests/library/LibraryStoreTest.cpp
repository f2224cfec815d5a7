/*
 * Tests how LibraryStore loads, changes and writes its two lists. It runs first against
 * HeldDocuments, a fake LibraryDocuments whose every load and write stays pending until the test
 * answers it, then against the real Persistence file layer in a temporary folder. Each fake
 * request waits in a deque as a Held promise, so a test can see what the store asked for
 * (including each write's JSON and revision), answer in any order, and turn the event loop with
 * turnUntil while answers travel back. The tests check ordering, revision supersession, rollback,
 * error messages, and that a list not fully loaded is never written over its document.
 */
#include <deque>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <QCoroFuture>
#include <QCoroTask>

#include "base/Json.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

// Turns a QFuture into the QCoro::Task type that LibraryDocuments declares; the task resumes only
// once the promise behind the future gets its result.
template <typename R>
QCoro::Task<R> awaitFuture(QFuture<R> future)
{
    co_return co_await future;
}

// One request the fake storage holds until the test answers it; the answer reaches the store on a
// later turn of the event loop.
template <typename R>
class Held
{
public:
    // Starting the promise at construction keeps its future running, and so the awaiting store
    // coroutine suspended, until answer is called.
    Held() { m_promise->start(); }
    // Every call returns a future of the same shared promise, so all awaiters see the one answer.
    QFuture<R> future() const { return m_promise->future(); }
    // Intended to be called at most once per Held; HeldDocuments' destructor checks answered() so
    // it only answers requests the test left open.
    void answer(R value)
    {
        m_promise->addResult(std::move(value));
        m_promise->finish();
        m_answered = true;
    }
    bool answered() const { return m_answered; }

private:
    // Held through a shared_ptr so that a copied or moved Held, such as the one inside a HeldWrite
    // pushed into the deque, still refers to the promise whose future was handed out.
    std::shared_ptr<QPromise<R>> m_promise = std::make_shared<QPromise<R>>();
    bool m_answered = false;
};

// One write request: the target document name, the JSON body as encoded at call time, the revision
// the store passed, and the result the test answers.
struct HeldWrite
{
    QString name;
    QByteArray json;
    quint64 revision = 0;
    Held<PersistenceWriteResult> result;
};

// Storage whose loads and writes finish only when the test says so.
class HeldDocuments final : public LibraryDocuments
{
public:
    // Answers every request the test left open, with an empty load or a superseded write, so no
    // store coroutine stays suspended on a promise after the fake storage is gone.
    ~HeldDocuments() override
    {
        for (auto &load : historyLoads)
            if (!load.answered())
                load.answer({});
        for (auto &load : presetLoads)
            if (!load.answered())
                load.answer({});
        for (auto &write : writes)
            if (!write.result.answered())
                write.result.answer(PersistenceWriteResult::superseded());
    }

    // Each call queues a new pending load; a test answers historyLoads.back() or an indexed entry
    // to choose which request finishes first.
    QCoro::Task<LibraryDocumentLoad<HistoryRecord>> loadHistory() override
    {
        historyLoads.emplace_back();
        return awaitFuture(historyLoads.back().future());
    }
    QCoro::Task<LibraryDocumentLoad<PromptPreset>> loadPresets() override
    {
        presetLoads.emplace_back();
        return awaitFuture(presetLoads.back().future());
    }
    // The records are encoded when the store calls, so write.json is a snapshot of the list it
    // sent, which tests decode and compare with what the store shows.
    QCoro::Task<PersistenceWriteResult> writeHistory(QList<HistoryRecord> records, quint64 revision) override
    {
        return hold(QStringLiteral("history.json"), encodeJson(records), revision);
    }
    QCoro::Task<PersistenceWriteResult> writePresets(QList<PromptPreset> presets, quint64 revision) override
    {
        return hold(QStringLiteral("presets.json"), encodeJson(presets), revision);
    }

    // std::deque keeps references to existing elements valid when requests are appended at the
    // back; tests and waitForWrite rely on this when they hold a HeldWrite& across later requests.
    std::deque<Held<LibraryDocumentLoad<HistoryRecord>>> historyLoads;
    std::deque<Held<LibraryDocumentLoad<PromptPreset>>> presetLoads;
    std::deque<HeldWrite> writes;

private:
    // The future is taken from writes.back() after push_back, so it belongs to the element that
    // lives in the deque.
    QCoro::Task<PersistenceWriteResult> hold(const QString &name, QByteArray json, quint64 revision)
    {
        writes.push_back({name, std::move(json), revision, {}});
        return awaitFuture(writes.back().result.future());
    }
};

// Turns the event loop until the condition holds (background work and answers arrive on later turns).
template <typename Condition>
bool turnUntil(Condition condition)
{
    // A 10,000 ms cap makes a condition that never holds fail the test instead of hanging it.
    QDeadlineTimer deadline(10'000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each turn handles pending events for at most 10 ms before the condition is checked
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The date is a fixed UTC moment plus the given minutes, so minutes 5 gives 10:05 and -60 gives
// 09:00; tests use this offset to predict the newest-first order. The format is set to png because
// the reload test treats a missing format as a reason to rewrite the file.
HistoryRecord record(const QString &prompt, int minutes, std::optional<QUuid> batch = std::nullopt)
{
    HistoryRecord value;
    value.date = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()).addSecs(minutes * 60);
    value.prompt = prompt;
    value.batchID = batch;
    value.outputPaths = QStringList{};
    value.outputFormat = ImageOutputFormat::png;
    return value;
}

// The name doubles as the prompt, and the id is left as PromptPreset sets it. The preset tests use
// that id to tell an edit from an insert.
PromptPreset preset(const QString &name)
{
    PromptPreset value;
    value.name = name;
    value.prompt = name;
    return value;
}

QStringList prompts(const QList<HistoryRecord> &records)
{
    QStringList texts;
    for (const HistoryRecord &item : records)
        texts.append(item.prompt);
    return texts;
}

QStringList names(const QList<PromptPreset> &presets)
{
    QStringList texts;
    for (const PromptPreset &item : presets)
        texts.append(item.name);
    return texts;
}

// A usable document: the items, the middle flag true (as in the missing-document test, where the
// store may then write without reading again) and no message.
template <typename T>
LibraryDocumentLoad<T> loadedWith(QList<T> items)
{
    return {std::move(items), true, {}};
}

// A document that exists but cannot be used.
template <typename T>
LibraryDocumentLoad<T> unusable()
{
    // No items, the middle flag false and a message. The tests expect the store to keep showing
    // its list but never write it, and to report the message only when a later change is refused.
    return {std::nullopt, false, QStringLiteral("cannot read")};
}

template <typename T>
QList<T> decoded(const QByteArray &json)
{
    // A body that does not decode yields an empty list, so a comparison then fails on content
    // instead of crashing on an empty optional.
    auto list = decodeJson<QList<T>>(json);
    return list ? list.value() : QList<T>{};
}

class LibraryStoreTest : public ::testing::Test
{
protected:
    // Runs one load to its end with the given answers.
    void load(LibraryDocumentLoad<HistoryRecord> history, LibraryDocumentLoad<PromptPreset> presets)
    {
        // The store asks for history at once but for presets only after the history answer has
        // been taken, so the count taken here lets the wait below spot the new preset request.
        const size_t presetLoads = m_documents->presetLoads.size();
        QCoro::Task<> load = m_store.loadPersistedContent();
        m_documents->historyLoads.back().answer(std::move(history));
        ASSERT_TRUE(turnUntil([&] { return m_documents->presetLoads.size() > presetLoads; }));
        m_documents->presetLoads.back().answer(std::move(presets));
        // waitFor turns the event loop until the load task ends; writes the load starts may still
        // be pending afterwards, as the replay test shows.
        QCoro::waitFor(std::move(load));
    }
    // Both lists then hold whole documents.
    void loadWith(const QList<HistoryRecord> &history, const QList<PromptPreset> &presets)
    {
        // Both answers are usable documents, so the store afterwards treats both lists as whole
        // and writes changes directly.
        load(loadedWith(history), loadedWith(presets));
    }
    // A change to a list whose document still cannot be read: shown, never written.
    template <typename T>
    void changeUnreadable(QCoro::Task<bool> change, std::deque<Held<LibraryDocumentLoad<T>>> &loads)
    {
        // Counts the writes made so far, to check afterwards that the refused change added none.
        const size_t writes = m_documents->writes.size();
        // The change reads its document again first; wait for that fresh, unanswered load before
        // answering it as unusable.
        ASSERT_TRUE(turnUntil([&] { return !loads.back().answered(); }));
        loads.back().answer(unusable<T>());
        // The task reports false because the change could not be written.
        EXPECT_FALSE(QCoro::waitFor(std::move(change)));
        EXPECT_EQ(m_documents->writes.size(), writes);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. If the wait times out, at() throws instead of returning a dangling
    // reference.
    HeldWrite &waitForWrite(size_t index)
    {
        EXPECT_TRUE(turnUntil([&] { return m_documents->writes.size() > index; }));
        return m_documents->writes.at(index);
    }

    // The raw pointer lets tests reach the fake, while ownership passes to m_store below. Members
    // initialise in declaration order, so m_documents is set before m_store takes it.
    HeldDocuments *m_documents = new HeldDocuments;
    LibraryStore m_store{std::unique_ptr<LibraryDocuments>(m_documents)};
};

TEST_F(LibraryStoreTest, LoadShowsHistoryNewestFirstWithoutRecoveredRecordsAndPresetsInFileOrder)
{
    // Dated 9 minutes, the newest of all, yet flagged recovered, so it must not be shown; the rest
    // sort as new(5), kept(1), old(0).
    HistoryRecord recovered = record(QStringLiteral("recovered"), 9);
    recovered.recoveredFromOutput = true;
    HistoryRecord notRecovered = record(QStringLiteral("kept"), 1);
    notRecovered.recoveredFromOutput = false;
    QSignalSpy historySpy(&m_store, &LibraryStore::historyChanged);

    loadWith({record(QStringLiteral("old"), 0), recovered, record(QStringLiteral("new"), 5), notRecovered},
             {preset(QStringLiteral("b")), preset(QStringLiteral("a"))});

    // History is ordered by date, newest first, and presets keep the order the document gave them.
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"new", "kept", "old"}));
    EXPECT_EQ(names(m_store.presets()), (QStringList{"b", "a"}));
    EXPECT_EQ(m_store.historyCount(), 3);
    EXPECT_GE(historySpy.count(), 1);
    // Loading starts no write through the fake storage, even though a record was dropped from the
    // list.
    EXPECT_TRUE(m_documents->writes.empty());
    EXPECT_FALSE(m_store.hasPersistenceError());
}

TEST_F(LibraryStoreTest, OnlyTheNewestOfTwoLoadsApplies)
{
    // Both loads ask for history at once, giving two pending history requests before any answer.
    QCoro::Task<> first = m_store.loadPersistedContent();
    QCoro::Task<> second = m_store.loadPersistedContent();
    ASSERT_EQ(m_documents->historyLoads.size(), 2u);
    // The second load is answered first; its preset request is then the only one, at index 0.
    m_documents->historyLoads[1].answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("second"), 0)}));
    ASSERT_TRUE(turnUntil([&] { return m_documents->presetLoads.size() == 1; }));
    m_documents->presetLoads[0].answer(loadedWith(QList<PromptPreset>{}));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(prompts(m_store.history()), QStringList{"second"});

    // The first, older load finishes last; its history and its preset "first" must both be
    // discarded because a newer load has already applied.
    m_documents->historyLoads[0].answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("first"), 0)}));
    ASSERT_TRUE(turnUntil([&] { return m_documents->presetLoads.size() == 2; }));
    m_documents->presetLoads[1].answer(loadedWith(QList<PromptPreset>{preset(QStringLiteral("first"))}));
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(prompts(m_store.history()), QStringList{"second"});
    EXPECT_TRUE(m_store.presets().isEmpty());
}

TEST_F(LibraryStoreTest, MutationsShowAtOnceAndWriteTheWholeListInRevisionOrder)
{
    const QUuid batch = QUuid::createUuid();
    // Loaded and sorted as a(10), batch old(5), batch second(4).
    loadWith({record(QStringLiteral("a"), 10), record(QStringLiteral("batch old"), 5, batch),
              record(QStringLiteral("batch second"), 4, batch)},
             {preset(QStringLiteral("p"))});

    // Without a batch a record goes to the front even when it is older.
    QCoro::Task<bool> add = m_store.addHistory(record(QStringLiteral("no batch"), -60));
    EXPECT_EQ(prompts(m_store.history()).first(), QStringLiteral("no batch"));
    // A record of a known batch replaces the first of that batch and is sorted into place.
    QCoro::Task<bool> replace = m_store.addHistory(record(QStringLiteral("batch new"), 20, batch));
    // After the replacement the whole list is sorted by date: batch new(20), a(10), batch
    // second(4), and "no batch"(-60) drops from the front to the end.
    EXPECT_EQ(prompts(m_store.history()),
              (QStringList{"batch new", "a", "batch second", "no batch"}));
    const QUuid unknown = QUuid::createUuid();
    // Deleting an id that matches nothing still sends a write, making three.
    QCoro::Task<bool> removeNothing = m_store.deleteHistory(unknown);

    ASSERT_EQ(m_documents->writes.size(), 3u);
    // Revisions count up from 1 for the changes after the load, one per write, in call order.
    EXPECT_EQ(m_documents->writes[0].revision, 1u);
    EXPECT_EQ(m_documents->writes[1].revision, 2u);
    EXPECT_EQ(m_documents->writes[2].revision, 3u);
    // Only the newest write needs to carry the current list; the older ones are answered
    // superseded below.
    EXPECT_EQ(prompts(decoded<HistoryRecord>(m_documents->writes[2].json)), prompts(m_store.history()));
    m_documents->writes[0].result.answer(PersistenceWriteResult::superseded());
    m_documents->writes[1].result.answer(PersistenceWriteResult::superseded());
    m_documents->writes[2].result.answer(PersistenceWriteResult::written());
    // A write answered superseded still makes its change's task report true, because a later
    // revision carries that change to the document.
    EXPECT_TRUE(QCoro::waitFor(std::move(add)));
    EXPECT_TRUE(QCoro::waitFor(std::move(replace)));
    EXPECT_TRUE(QCoro::waitFor(std::move(removeNothing)));

    QCoro::Task<bool> clear = m_store.clearHistory();
    EXPECT_TRUE(m_store.history().isEmpty());
    waitForWrite(3).result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(clear)));
    // An emptied history is written as the compact empty JSON array.
    EXPECT_EQ(m_documents->writes[3].json, "[]");
}

TEST_F(LibraryStoreTest, PresetsAreReplacedInPlaceOrInsertedAtTheFront)
{
    PromptPreset kept = preset(QStringLiteral("kept"));
    // kept keeps its id, so saving it renamed replaces it where it stands, at the end, rather than
    // inserting it.
    loadWith({}, {preset(QStringLiteral("x")), kept});
    kept.name = QStringLiteral("edited");
    QCoro::Task<bool> edit = m_store.savePreset(kept);
    QCoro::Task<bool> add = m_store.savePreset(preset(QStringLiteral("new")));
    // The new preset, whose id differs, goes to the front while the edited one keeps its place.
    EXPECT_EQ(names(m_store.presets()), (QStringList{"new", "x", "edited"}));
    QCoro::Task<bool> remove = m_store.deletePreset(kept.id);
    EXPECT_EQ(names(m_store.presets()), (QStringList{"new", "x"}));
    for (HeldWrite &write : m_documents->writes)
        write.result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(edit)));
    EXPECT_TRUE(QCoro::waitFor(std::move(add)));
    EXPECT_TRUE(QCoro::waitFor(std::move(remove)));
    // Preset changes are written to presets.json, not to the history document.
    EXPECT_EQ(m_documents->writes.back().name, QStringLiteral("presets.json"));
}

TEST_F(LibraryStoreTest, AFailedWriteRollsBackAndShowsItsMessageUntilTheNextSuccess)
{
    loadWith({record(QStringLiteral("a"), 0)}, {});
    QSignalSpy errorSpy(&m_store, &LibraryStore::persistenceErrorChanged);

    // The change shows at once, before its write is answered.
    QCoro::Task<bool> add = m_store.addHistory(record(QStringLiteral("b"), 1));
    EXPECT_EQ(m_store.historyCount(), 2);
    m_documents->writes.back().result.answer(PersistenceWriteResult::failed(QStringLiteral("disk full")));
    EXPECT_FALSE(QCoro::waitFor(std::move(add)));
    // The failed write was the newest, so the list goes back to what it was before the change.
    EXPECT_EQ(prompts(m_store.history()), QStringList{"a"});
    EXPECT_EQ(m_store.persistenceError(), QStringLiteral("disk full"));
    // The error signal fires once for the message being set.
    EXPECT_EQ(errorSpy.count(), 1);

    QCoro::Task<bool> again = m_store.addHistory(record(QStringLiteral("c"), 2));
    m_documents->writes.back().result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(again)));
    // A successful write clears the message left by the earlier failure.
    EXPECT_FALSE(m_store.persistenceError().has_value());
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"c", "a"}));
}

TEST_F(LibraryStoreTest, AnOvertakenFailureNeitherRollsBackNorShowsAMessage)
{
    loadWith({}, {});
    QCoro::Task<bool> first = m_store.addHistory(record(QStringLiteral("first"), 0));
    // A change of the other list moves the shared counter as well.
    QCoro::Task<bool> second = m_store.savePreset(preset(QStringLiteral("second")));
    // The failure of revision 1 arrives after revision 2 was issued, so it is overtaken: the task
    // reports false but the change stays and no message appears.
    m_documents->writes[0].result.answer(PersistenceWriteResult::failed(QStringLiteral("failed")));
    EXPECT_FALSE(QCoro::waitFor(std::move(first)));
    EXPECT_EQ(prompts(m_store.history()), QStringList{"first"});
    EXPECT_FALSE(m_store.hasPersistenceError());

    // Revision 2 is the newest, so its failure rolls the preset back and shows its message.
    m_documents->writes[1].result.answer(PersistenceWriteResult::failed(QStringLiteral("newest failure")));
    EXPECT_FALSE(QCoro::waitFor(std::move(second)));
    EXPECT_TRUE(m_store.presets().isEmpty());
    EXPECT_EQ(m_store.persistenceErrorText(), QStringLiteral("newest failure"));
    // Dismissing clears the message without any write succeeding.
    m_store.dismissPersistenceError();
    EXPECT_FALSE(m_store.hasPersistenceError());
}

// A change made while the first load is pending makes that load void. The list shown then holds
// only the change, so it must not be written as the whole document: the document is loaded and
// the change written on top of it.
TEST_F(LibraryStoreTest, AChangeBeforeTheFirstLoadIsWrittenOnTopOfTheDocument)
{
    QCoro::Task<> load = m_store.loadPersistedContent();
    // The change voids the pending load, so the shown list holds only "new", and no write can
    // start until the document has been read.
    QCoro::Task<bool> save = m_store.savePreset(preset(QStringLiteral("new")));
    EXPECT_EQ(names(m_store.presets()), QStringList{"new"});
    EXPECT_TRUE(m_documents->writes.empty());

    // The one preset request so far is the change's own read; the start-up load is still waiting
    // for its history answer.
    ASSERT_EQ(m_documents->presetLoads.size(), 1u);
    m_documents->presetLoads[0].answer(loadedWith(QList<PromptPreset>{preset(QStringLiteral("saved 1")),
                                                                      preset(QStringLiteral("saved 2"))}));
    HeldWrite &write = waitForWrite(0);
    // The write puts the change in front of the two saved presets, and the shown list gets the
    // same three.
    EXPECT_EQ(names(decoded<PromptPreset>(write.json)), (QStringList{"new", "saved 1", "saved 2"}));
    EXPECT_EQ(names(m_store.presets()), (QStringList{"new", "saved 1", "saved 2"}));
    write.result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(save)));

    // The voided start-up load changes nothing; the history stays as it was.
    m_documents->historyLoads[0].answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("h"), 0)}));
    ASSERT_TRUE(turnUntil([&] { return m_documents->presetLoads.size() == 2; }));
    m_documents->presetLoads[1].answer(loadedWith(QList<PromptPreset>{}));
    QCoro::waitFor(std::move(load));
    EXPECT_TRUE(m_store.history().isEmpty());
    // Presets still count the three from the change and its document, not the empty list this load
    // received.
    EXPECT_EQ(m_store.presetCount(), 3);
}

TEST_F(LibraryStoreTest, AChangeToADocumentThatCannotBeReadStaysVisibleButIsNeverWritten)
{
    QCoro::Task<> load = m_store.loadPersistedContent();
    // History cannot be used; presets load normally.
    m_documents->historyLoads[0].answer({std::nullopt, false, QStringLiteral("cannot read")});
    ASSERT_TRUE(turnUntil([&] { return !m_documents->presetLoads.empty(); }));
    m_documents->presetLoads[0].answer(loadedWith(QList<PromptPreset>{}));
    QCoro::waitFor(std::move(load));
    EXPECT_TRUE(m_store.history().isEmpty());
    // An unreadable document at load time shows an empty list but no message.
    EXPECT_FALSE(m_store.hasPersistenceError());

    QCoro::Task<bool> add = m_store.addHistory(record(QStringLiteral("new"), 0));
    // The change reads the history document again before writing.
    ASSERT_TRUE(turnUntil([&] { return m_documents->historyLoads.size() == 2; }));
    m_documents->historyLoads[1].answer({std::nullopt, false, QStringLiteral("still cannot read")});
    EXPECT_FALSE(QCoro::waitFor(std::move(add)));
    EXPECT_TRUE(m_documents->writes.empty());
    EXPECT_EQ(prompts(m_store.history()), QStringList{"new"});
    // The message shown comes from this second read, not the first.
    EXPECT_EQ(m_store.persistenceError(), QStringLiteral("still cannot read"));

    // Once the document reads again, the next load brings it back with the change on top, written.
    QCoro::Task<> reload = m_store.loadPersistedContent();
    m_documents->historyLoads[2].answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("saved"), -5)}));
    ASSERT_TRUE(turnUntil([&] { return m_documents->presetLoads.size() == 2; }));
    m_documents->presetLoads[1].answer(loadedWith(QList<PromptPreset>{}));
    // The reload task ends while its write is still pending.
    QCoro::waitFor(std::move(reload));
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"new", "saved"}));
    HeldWrite &write = waitForWrite(0);
    EXPECT_EQ(prompts(decoded<HistoryRecord>(write.json)), (QStringList{"new", "saved"}));
    write.result.answer(PersistenceWriteResult::written());
    // The message clears only once the write has succeeded, on a later turn.
    EXPECT_TRUE(turnUntil([&] { return !m_store.hasPersistenceError(); }));
}

TEST_F(LibraryStoreTest, AMissingDocumentIsAnEmptyListThatMayBeWritten)
{
    QCoro::Task<> load = m_store.loadPersistedContent();
    // Missing yet flagged usable: the store shows an empty list it may write.
    m_documents->historyLoads[0].answer({std::nullopt, true, QStringLiteral("missing")});
    ASSERT_TRUE(turnUntil([&] { return !m_documents->presetLoads.empty(); }));
    m_documents->presetLoads[0].answer({std::nullopt, true, QStringLiteral("missing")});
    QCoro::waitFor(std::move(load));

    QCoro::Task<bool> add = m_store.addHistory(record(QStringLiteral("first"), 0));
    ASSERT_EQ(m_documents->writes.size(), 1u);
    m_documents->writes[0].result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(add)));
    // The write went out directly, with no second read of the document.
    EXPECT_EQ(m_documents->historyLoads.size(), 1u);
}

TEST_F(LibraryStoreTest, AChangeDuringAPendingReloadVoidsIt)
{
    loadWith({record(QStringLiteral("a"), 0)}, {});
    // The reload's history request is pending when the change arrives.
    QCoro::Task<> reload = m_store.reloadHistory();
    QCoro::Task<bool> add = m_store.addHistory(record(QStringLiteral("b"), 1));
    m_documents->writes[0].result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(add)));
    // The voided reload's empty answer must neither replace [b, a] nor start another write.
    m_documents->historyLoads.back().answer(loadedWith(QList<HistoryRecord>{}));
    QCoro::waitFor(std::move(reload));
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"b", "a"}));
    EXPECT_EQ(m_documents->writes.size(), 1u);
}

// A reload reads the document and writes the change on top, but that write fails: the list shown
// before comes back, and with it the knowledge that it is not the whole document.
TEST_F(LibraryStoreTest, AFailedReloadRewriteNeverLetsAListThatDidNotLoadBeWritten)
{
    load(unusable<HistoryRecord>(), loadedWith(QList<PromptPreset>{}));
    // History never loaded, and the change is shown but refused.
    changeUnreadable(m_store.addHistory(record(QStringLiteral("new"), 0)), m_documents->historyLoads);

    QCoro::Task<> reload = m_store.reloadHistory();
    // The reload reads the saved record, and the store writes the shown change on top of it.
    m_documents->historyLoads.back().answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("saved"), -5)}));
    HeldWrite &rewrite = waitForWrite(0);
    EXPECT_EQ(prompts(decoded<HistoryRecord>(rewrite.json)), (QStringList{"new", "saved"}));
    rewrite.result.answer(PersistenceWriteResult::failed(QStringLiteral("disk full")));
    QCoro::waitFor(std::move(reload));
    // Rolled back to the list shown before the reload, which again holds only the change and not
    // the whole document.
    EXPECT_EQ(prompts(m_store.history()), QStringList{"new"});
    EXPECT_EQ(m_store.persistenceError(), QStringLiteral("disk full"));

    // The next change is written on top of the document, not as ["next", "new"] over it.
    const size_t loads = m_documents->historyLoads.size();
    QCoro::Task<bool> next = m_store.addHistory(record(QStringLiteral("next"), 1));
    // Right after the change no write has been sent; the store first reads the document again.
    EXPECT_EQ(m_documents->writes.size(), 1u);
    ASSERT_TRUE(turnUntil([&] { return m_documents->historyLoads.size() > loads; }));
    m_documents->historyLoads.back().answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("saved"), -5)}));
    HeldWrite &write = waitForWrite(1);
    // The change goes on top of the re-read document, so "saved" survives.
    EXPECT_EQ(prompts(decoded<HistoryRecord>(write.json)), (QStringList{"next", "new", "saved"}));
    write.result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(next)));
}

// A load that read the document while a change's write was still pending would bring back the
// list without that change, and the next change would write the file without it.
TEST_F(LibraryStoreTest, AReopenLoadReadsOnlyOnceTheWritesOfItsListsAreDone)
{
    loadWith({record(QStringLiteral("a"), 0)}, {});
    QCoro::Task<bool> add = m_store.addHistory(record(QStringLiteral("b"), 1));
    ASSERT_EQ(m_documents->writes.size(), 1u);
    // The reopen starts while revision 1 is still unanswered.
    QCoro::Task<> reopen = m_store.loadPersistedContent();
    // A read made now finds the document as it is before the write.
    if (m_documents->historyLoads.size() == 2)
        m_documents->historyLoads[1].answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("a"), 0)}));
    m_documents->writes[0].result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(add)));

    ASSERT_TRUE(turnUntil([&] { return m_documents->historyLoads.size() == 2; }));
    // If the store waited for the write before reading, its read finds the written list.
    if (!m_documents->historyLoads[1].answered())
        m_documents->historyLoads[1].answer(loadedWith(QList<HistoryRecord>{record(QStringLiteral("b"), 1),
                                                                            record(QStringLiteral("a"), 0)}));
    ASSERT_TRUE(turnUntil([&] { return m_documents->presetLoads.size() == 2; }));
    m_documents->presetLoads[1].answer(loadedWith(QList<PromptPreset>{}));
    QCoro::waitFor(std::move(reopen));
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"b", "a"}));
}

// Two changes wait for the first load; the first one's write lands, the second one's fails.
TEST_F(LibraryStoreTest, AFailedWriteAfterLoadingTakesBackOnlyItsOwnChange)
{
    QCoro::Task<bool> first = m_store.savePreset(preset(QStringLiteral("first")));
    // Before any load each change reads the preset document itself, giving two pending reads.
    QCoro::Task<bool> second = m_store.savePreset(preset(QStringLiteral("second")));
    ASSERT_EQ(m_documents->presetLoads.size(), 2u);
    m_documents->presetLoads[0].answer(loadedWith(QList<PromptPreset>{preset(QStringLiteral("saved"))}));
    HeldWrite &firstWrite = waitForWrite(0);
    // The second read also finds only "saved"; the test answers it after the first write was sent.
    m_documents->presetLoads[1].answer(loadedWith(QList<PromptPreset>{preset(QStringLiteral("saved"))}));
    HeldWrite &secondWrite = waitForWrite(1);
    firstWrite.result.answer(PersistenceWriteResult::written());
    secondWrite.result.answer(PersistenceWriteResult::failed(QStringLiteral("disk full")));
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_FALSE(QCoro::waitFor(std::move(second)));
    // Only "second" is taken back; "first", whose write landed, stays in front of "saved".
    EXPECT_EQ(names(m_store.presets()), (QStringList{"first", "saved"}));
    EXPECT_EQ(m_store.persistenceError(), QStringLiteral("disk full"));

    QCoro::Task<bool> third = m_store.savePreset(preset(QStringLiteral("third")));
    HeldWrite &thirdWrite = waitForWrite(2);
    // The third change is written on top of the shown list, so the store treats the list as whole
    // again after the partial rollback.
    EXPECT_EQ(names(decoded<PromptPreset>(thirdWrite.json)), (QStringList{"third", "first", "saved"}));
    thirdWrite.result.answer(PersistenceWriteResult::written());
    EXPECT_TRUE(QCoro::waitFor(std::move(third)));
}

// Changes of both lists waited for their documents; one load brings both back and writes both.
TEST_F(LibraryStoreTest, EachListReplayedByALoadRollsBackOnItsOwnFailedWrite)
{
    // Both documents are unusable, so both changes below are shown but refused.
    load(unusable<HistoryRecord>(), unusable<PromptPreset>());
    changeUnreadable(m_store.addHistory(record(QStringLiteral("new"), 0)), m_documents->historyLoads);
    changeUnreadable(m_store.savePreset(preset(QStringLiteral("new"))), m_documents->presetLoads);

    load(loadedWith(QList<HistoryRecord>{record(QStringLiteral("saved"), -5)}),
         loadedWith(QList<PromptPreset>{preset(QStringLiteral("saved"))}));
    ASSERT_EQ(m_documents->writes.size(), 2u);
    // A load that brings both lists back writes history first, then presets.
    ASSERT_EQ(m_documents->writes[0].name, QStringLiteral("history.json"));
    m_documents->writes[1].result.answer(PersistenceWriteResult::written());
    // The presets write succeeds and the history write fails afterwards, so only history is rolled
    // back.
    m_documents->writes[0].result.answer(PersistenceWriteResult::failed(QStringLiteral("disk full")));
    // The message arrives on a later turn, after the write result is taken.
    EXPECT_TRUE(turnUntil([&] { return m_store.persistenceError() == QStringLiteral("disk full"); }));
    // History goes back to the document's own content, without the replayed "new".
    EXPECT_EQ(prompts(m_store.history()), QStringList{"saved"});
    EXPECT_EQ(names(m_store.presets()), (QStringList{"new", "saved"}));
}

// The same rules against the real file layer.
class LibraryStoreFilesTest : public ::testing::Test
{
protected:
    // Every document sits in the temporary folder, which is removed with the fixture.
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QByteArray read(const QString &name) const { return test::readFile(path(name)); }
    bool write(const QString &name, const QByteArray &bytes) const { return test::writeFile(path(name), bytes); }
    // Waits for the whole load through the real file layer.
    void load() { QCoro::waitFor(m_store.loadPersistedContent()); }

    QTemporaryDir m_folder;
    // Declared after m_folder, so the folder exists before Persistence is given its path.
    LibraryStore m_store{Persistence(m_folder.path())};
};

TEST_F(LibraryStoreFilesTest, MissingDocumentsLoadAsEmptyListsWithoutCreatingFiles)
{
    load();
    EXPECT_TRUE(m_store.history().isEmpty());
    EXPECT_TRUE(m_store.presets().isEmpty());
    EXPECT_FALSE(m_store.hasPersistenceError());
    // Loading missing documents creates no file, hidden ones included.
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(LibraryStoreFilesTest, ABurstOfChangesLeavesTheNewestListInTheFile)
{
    load();
    std::vector<QCoro::Task<bool>> adds;
    // Five changes are started before any is awaited, so their writes overlap.
    for (int index = 0; index < 5; ++index)
        adds.push_back(m_store.addHistory(record(QStringLiteral("r%1").arg(index), index)));
    for (QCoro::Task<bool> &add : adds)
        EXPECT_TRUE(QCoro::waitFor(std::move(add)));
    // Each record's date is its index in minutes, so the file holds them newest first.
    EXPECT_EQ(prompts(decoded<HistoryRecord>(read(QStringLiteral("history.json")))),
              (QStringList{"r4", "r3", "r2", "r1", "r0"}));
}

TEST_F(LibraryStoreFilesTest, AWriteRefusedByTheFileLayerRollsBackWithItsMessage)
{
    ASSERT_TRUE(write(QStringLiteral("presets.json"), encodeJson(QList<PromptPreset>{preset(QStringLiteral("kept"))})));
    load();
    // Once the load has finished, the document is replaced by a folder of the same name.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("presets.json"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("presets.json"))));

    EXPECT_FALSE(QCoro::waitFor(m_store.savePreset(preset(QStringLiteral("new")))));
    EXPECT_EQ(names(m_store.presets()), QStringList{"kept"});
    // The shown message is the file layer's own text.
    EXPECT_EQ(m_store.persistenceError(), QStringLiteral("The persistence destination is not a regular file."));
}

TEST_F(LibraryStoreFilesTest, AnUnreadableHistoryIsNeverReplacedByANearEmptyList)
{
    // Removing all permission bits does not stop root from reading, so the test would not hold
    // there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QByteArray saved = encodeJson(QList<HistoryRecord>{record(QStringLiteral("years of work"), 0)});
    ASSERT_TRUE(write(QStringLiteral("history.json"), saved));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("history.json"))).constData(), 0), 0);
    load();
    // The unreadable document shows as an empty list.
    EXPECT_TRUE(m_store.history().isEmpty());

    EXPECT_FALSE(QCoro::waitFor(m_store.addHistory(record(QStringLiteral("today"), 1))));
    EXPECT_EQ(prompts(m_store.history()), QStringList{"today"});
    // The change is shown but refused, with a message.
    EXPECT_TRUE(m_store.hasPersistenceError());
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("history.json"))).constData(), 0600), 0);
    // The saved bytes are untouched after the refused change.
    EXPECT_EQ(read(QStringLiteral("history.json")), saved);

    // Readable again: the next change is written on top of the saved history.
    EXPECT_TRUE(QCoro::waitFor(m_store.addHistory(record(QStringLiteral("tomorrow"), 2))));
    EXPECT_EQ(prompts(decoded<HistoryRecord>(read(QStringLiteral("history.json")))),
              (QStringList{"tomorrow", "today", "years of work"}));
}

// The twin keeps a document's first content. When the document stops decoding the twin stands in,
// and the next save must not replace everything saved after the twin was made.
TEST_F(LibraryStoreFilesTest, ADocumentTheTwinStoodInForIsKeptAsideAndTheUserIsTold)
{
    load();
    for (const char *name : {"A", "B", "C"})
        ASSERT_TRUE(QCoro::waitFor(m_store.savePreset(preset(QString::fromLatin1(name)))));
    QByteArray saved = read(QStringLiteral("presets.json"));
    // Dropping the last byte leaves presets.json unable to decode.
    saved.chop(1);
    ASSERT_TRUE(write(QStringLiteral("presets.json"), saved));

    LibraryStore reopened{Persistence(m_folder.path())};
    QSignalSpy noticeSpy(&reopened, &LibraryStore::restoredOlderCopiesChanged);
    QCoro::waitFor(reopened.loadPersistedContent());
    // Only A comes back, the content from the first save.
    EXPECT_EQ(names(reopened.presets()), QStringList{"A"});
    EXPECT_EQ(reopened.restoredOlderCopies(), QStringList{"presets.json"});
    // The notice for presets.json maps to this text key.
    EXPECT_EQ(LibraryStore::restoredOlderCopyTextKey(reopened.restoredOlderCopies().first()),
              QStringLiteral("libraryRestoredPresets"));
    EXPECT_EQ(noticeSpy.count(), 1);
    EXPECT_TRUE(QCoro::waitFor(reopened.savePreset(preset(QStringLiteral("D")))));

    QByteArray everything;
    // Hidden files are included, so any copy the store kept aside is searched too.
    const QStringList files = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files)
        everything += read(file);
    // B and C, saved after the twin was made, and the new D must all still exist in some file of
    // the folder.
    for (const char *name : {"\"B\"", "\"C\"", "\"D\""})
        EXPECT_TRUE(everything.contains(name)) << name;
    reopened.dismissRestoredOlderCopies();
    EXPECT_TRUE(reopened.restoredOlderCopies().isEmpty());
}

// Lists read before the legacy merge must never be written over the merged records: the marker
// would then stop the merge for good.
TEST_F(LibraryStoreFilesTest, TheLegacyMergeIsNeverWrittenOverByListsReadBeforeIt)
{
    QTemporaryDir root;
    // Legacy data and temporary files live outside the current folder, which is the store's own.
    const StartupMaintenanceLocations locations{root.filePath(QStringLiteral("legacy")), m_folder.path(),
                                                root.filePath(QStringLiteral("tmp"))};
    ASSERT_TRUE(QDir().mkpath(locations.legacyDataFolder));
    ASSERT_TRUE(test::writeFile(locations.legacyDataFolder + QStringLiteral("/presets.json"),
                                encodeJson(QList<PromptPreset>{preset(QStringLiteral("legacy"))})));
    ASSERT_TRUE(write(QStringLiteral("presets.json"), encodeJson(QList<PromptPreset>{preset(QStringLiteral("current"))})));
    load();

    // Maintenance and a save run at the same time; the save is awaited first.
    QCoro::Task<> maintenance = m_store.performStartupMaintenance(locations);
    QCoro::Task<bool> save = m_store.savePreset(preset(QStringLiteral("new")));
    EXPECT_TRUE(QCoro::waitFor(std::move(save)));
    QCoro::waitFor(std::move(maintenance));

    // The file and the shown list both end with the change, then the current preset, then the
    // merged legacy one.
    const QStringList expected{"new", "current", "legacy"};
    EXPECT_EQ(names(decoded<PromptPreset>(read(QStringLiteral("presets.json")))), expected);
    EXPECT_EQ(names(m_store.presets()), expected);
}

TEST_F(LibraryStoreFilesTest, ReloadRewritesTheFileOnlyWhenPreparationChangedIt)
{
    // Sorted, complete records: the file is left exactly as it is (pretty-printed, not compact).
    const QByteArray pretty = QJsonDocument(encodeJsonValue(QList<HistoryRecord>{record(QStringLiteral("b"), 1),
                                                                                 record(QStringLiteral("a"), 0)})
                                                .toArray())
                                  .toJson(QJsonDocument::Indented);
    ASSERT_TRUE(write(QStringLiteral("history.json"), pretty));
    load();
    QCoro::waitFor(m_store.reloadHistory());
    // The bytes are unchanged, indentation included, which shows no write happened.
    EXPECT_EQ(read(QStringLiteral("history.json")), pretty);
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"b", "a"}));

    // A recovered record and a missing format make the reload rewrite the file.
    HistoryRecord recovered = record(QStringLiteral("recovered"), 5);
    recovered.recoveredFromOutput = true;
    HistoryRecord withoutFormat = record(QStringLiteral("c"), 2);
    withoutFormat.outputFormat.reset();
    // The only output path ends in .PNG, and the rewritten record is expected to carry png.
    withoutFormat.outputPaths = QStringList{QStringLiteral("/out/c.PNG")};
    ASSERT_TRUE(write(QStringLiteral("history.json"),
                      encodeJson(QList<HistoryRecord>{record(QStringLiteral("a"), 0), recovered, withoutFormat})));
    QCoro::waitFor(m_store.reloadHistory());
    const QList<HistoryRecord> rewritten = decoded<HistoryRecord>(read(QStringLiteral("history.json")));
    // The recovered record(5) is dropped and c(2) sorts before a(0).
    EXPECT_EQ(prompts(rewritten), (QStringList{"c", "a"}));
    EXPECT_EQ(rewritten.first().outputFormat, ImageOutputFormat::png);
    EXPECT_EQ(prompts(m_store.history()), (QStringList{"c", "a"}));
}

TEST_F(LibraryStoreFilesTest, AFailedReloadRewriteBringsBackTheListShownBefore)
{
    load();
    // The write leaves both the document and its twin on disk.
    EXPECT_TRUE(QCoro::waitFor(m_store.addHistory(record(QStringLiteral("shown"), 0))));
    // The document became a folder: the reload falls back to the twin, whose list needs a rewrite
    // (a record to drop), and the file layer refuses to write over a folder.
    HistoryRecord recovered = record(QStringLiteral("recovered"), 5);
    recovered.recoveredFromOutput = true;
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("history.json"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("history.json"))));
    // The twin's list holds a recovered record, so taking it in needs a rewrite.
    ASSERT_TRUE(write(QStringLiteral("history.json.backup"),
                      encodeJson(QList<HistoryRecord>{record(QStringLiteral("other"), 1), recovered})));
    QCoro::waitFor(m_store.reloadHistory());
    // The rewrite failed, so the list shown before the reload comes back instead of "other".
    EXPECT_EQ(prompts(m_store.history()), QStringList{"shown"});
    EXPECT_EQ(m_store.persistenceError(), QStringLiteral("The persistence destination is not a regular file."));
}

TEST_F(LibraryStoreFilesTest, AnUnreadableFileOnReloadKeepsTheHistoryShown)
{
    load();
    EXPECT_TRUE(QCoro::waitFor(m_store.addHistory(record(QStringLiteral("shown"), 0))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("history.json"))));
    // With both the document and its twin gone, the reload finds nothing to read.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("history.json.backup"))));
    QCoro::waitFor(m_store.reloadHistory());
    // The reload keeps the shown history and sets no message.
    EXPECT_EQ(prompts(m_store.history()), QStringList{"shown"});
    EXPECT_FALSE(m_store.hasPersistenceError());
}

} // namespace
