/*
 * Checks that PersistenceWriteQueue answers each write or clear request for a document name with
 * written, superseded or failed, and that it keeps the newest revision on disk. Each Document made
 * by the fixture carries a shared WriteProbe. The probe records every encode and can hold that
 * encode on the queue's background thread, so a test can add requests while a write is under way.
 * Tests turn the event loop with processEvents or QCoro::waitFor, then compare the answers, the
 * encode order and the document read back through the same Persistence.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>
#include <mutex>

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>

#include "library/PersistenceWriteQueue.h"

namespace lumerant {
namespace {

// Sees every encode of the values it is attached to; a gated probe holds the encode, and with it
// the write, on its background thread until the test lets it go.
struct WriteProbe
{
    // Appends the content under the mutex before any blocking, so encodedOrder already shows a
    // held write. When gated, it releases entered so the waiting test knows the writer has
    // arrived, then blocks on proceed until releaseGate grants a permit.
    void encoded(const QString &content)
    {
        {
            const std::lock_guard lock(mutex);
            order.append(content);
        }
        // Read atomically because the test thread clears the flag while a writer thread may be
        // checking it.
        if (gated.load()) {
            entered.release();
            proceed.acquire();
        }
    }
    // Returns a copy taken under the lock, so the test can read while a writer thread is still
    // appending.
    QStringList encodedOrder()
    {
        const std::lock_guard lock(mutex);
        return order;
    }

    std::atomic<bool> gated = false;
    // Counts encodes that have reached the gate; the test acquires one to know a write is in
    // progress.
    QSemaphore entered;
    // Permits the test hands out; each releases exactly one held encode.
    QSemaphore proceed;
    std::mutex mutex;
    QStringList order;
};

// Minimal persisted value. readJson rebuilds it with a null probe, so reading back never records
// an encode. writeJson reports to the probe before serializing, so each encode the queue performs
// appears once in the order.
struct Document
{
    QString content;
    std::shared_ptr<WriteProbe> probe;

    static Document readJson(JsonReader &reader) { return {reader.required<QString>("content"), nullptr}; }
    void writeJson(JsonWriter &writer) const
    {
        if (probe)
            probe->encoded(content);
        writer.required("content", content);
    }
};

using WriteResult = PersistenceWriteResult;

class PersistenceWriteQueueTest : public ::testing::Test
{
protected:
    // Every document built here shares m_probe, so all its encodes land in one ordered list.
    Document document(const QString &content) const { return {content, m_probe}; }
    QCoro::Task<WriteResult> write(const QString &content, quint64 revision, const QString &name = QStringLiteral("history.json"))
    {
        return m_queue->enqueue(document(content), name, revision);
    }
    // Gives an empty QString when the load yields no value.
    QString stored(const QString &name = QStringLiteral("history.json")) const
    {
        const auto loaded = m_persistence.loadThrowing<Document>(name);
        return loaded ? loaded.value().content : QString();
    }
    // Lets the gated write that is under way go on, and stops gating the ones after it.
    void releaseGate()
    {
        // The flag must be cleared before the permit is released. In the other order the next
        // encode could still see the gate up and block on proceed with no permit left, and the
        // test would hang.
        m_probe->gated = false;
        m_probe->proceed.release();
    }

    QTemporaryDir m_root;
    // Declared after m_root, so the temporary folder exists before Persistence is built under its
    // data subfolder.
    Persistence m_persistence{m_root.filePath(QStringLiteral("data"))};
    std::shared_ptr<WriteProbe> m_probe = std::make_shared<WriteProbe>();
    // Declared last, so it is destroyed before m_persistence and m_root. It is a unique_ptr so a
    // test can destroy the queue early with reset.
    std::unique_ptr<PersistenceWriteQueue> m_queue = std::make_unique<PersistenceWriteQueue>(m_persistence);
};

TEST_F(PersistenceWriteQueueTest, BurstMadeInOneGoWritesOnlyTheNewest)
{
    // All three requests are made before the event loop turns. No write has started, so revision 3
    // replaces the other two and is the only one encoded.
    auto first = write(QStringLiteral("1"), 1);
    auto second = write(QStringLiteral("2"), 2);
    auto third = write(QStringLiteral("3"), 3);
    EXPECT_EQ(QCoro::waitFor(first), WriteResult::superseded());
    EXPECT_EQ(QCoro::waitFor(second), WriteResult::superseded());
    EXPECT_EQ(QCoro::waitFor(third), WriteResult::written());
    EXPECT_EQ(stored(), QStringLiteral("3"));
    EXPECT_EQ(m_probe->encodedOrder(), QStringList{QStringLiteral("3")});
}

TEST_F(PersistenceWriteQueueTest, RequestsAcceptedDuringAWriteWaitForItsEnd)
{
    m_probe->gated = true;
    auto first = write(QStringLiteral("1"), 1);
    // Lets the queue start writing revision 1; the acquire then waits until that encode is parked
    // on the gate.
    QCoreApplication::processEvents();
    m_probe->entered.acquire(); // revision 1 is being written
    // Both requests arrive while 1 is held. Revision 3 supersedes 2 at once and waits for 1 to
    // end, which gives the encode order 1, 3.
    auto second = write(QStringLiteral("2"), 2);
    auto third = write(QStringLiteral("3"), 3);
    releaseGate();
    EXPECT_EQ(QCoro::waitFor(first), WriteResult::written());
    EXPECT_EQ(QCoro::waitFor(second), WriteResult::superseded());
    EXPECT_EQ(QCoro::waitFor(third), WriteResult::written());
    EXPECT_EQ(stored(), QStringLiteral("3"));
    EXPECT_EQ(m_probe->encodedOrder(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

TEST_F(PersistenceWriteQueueTest, OlderRevisionIsSupersededAtOnce)
{
    auto newer = write(QStringLiteral("7"), 7);
    // Revision 5 arrives after 7 is pending, so it is answered before the event loop runs, while 7
    // has not even started.
    auto older = write(QStringLiteral("5"), 5);
    EXPECT_TRUE(older.isReady());
    EXPECT_FALSE(newer.isReady());
    EXPECT_EQ(QCoro::waitFor(older), WriteResult::superseded());
    EXPECT_EQ(QCoro::waitFor(newer), WriteResult::written());
    EXPECT_EQ(stored(), QStringLiteral("7"));
}

TEST_F(PersistenceWriteQueueTest, EqualRevisionsBothRunInTheOrderAccepted)
{
    // An equal revision does not supersede: both are written in the order accepted, so "b" is what
    // stays on disk.
    auto first = write(QStringLiteral("a"), 4);
    auto second = write(QStringLiteral("b"), 4);
    EXPECT_EQ(QCoro::waitFor(first), WriteResult::written());
    EXPECT_EQ(QCoro::waitFor(second), WriteResult::written());
    EXPECT_EQ(m_probe->encodedOrder(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(stored(), QStringLiteral("b"));
}

TEST_F(PersistenceWriteQueueTest, NamesDoNotWaitForEachOther)
{
    m_probe->gated = true;
    auto history = write(QStringLiteral("h"), 1);
    QCoreApplication::processEvents();
    m_probe->entered.acquire(); // the history write is held on its thread
    // This document has no probe, so its write is never gated. It finishes while the history write
    // is still held, showing that each name has its own queue.
    auto presets = m_queue->enqueue(Document{QStringLiteral("p"), nullptr}, QStringLiteral("presets.json"), 1);
    EXPECT_EQ(QCoro::waitFor(presets), WriteResult::written());
    EXPECT_FALSE(history.isReady());
    releaseGate();
    EXPECT_EQ(QCoro::waitFor(history), WriteResult::written());
}

TEST_F(PersistenceWriteQueueTest, FailureIsReportedAndTheNextWriteRuns)
{
    ASSERT_EQ(QCoro::waitFor(write(QStringLiteral("kept"), 1)), WriteResult::written());
    // A string of maximumDocumentBytes one-byte characters. Once the key and quotes are added, the
    // encoded document is larger than the limit.
    const QString huge(Persistence::maximumDocumentBytes, u'x');
    EXPECT_EQ(QCoro::waitFor(write(huge, 2)),
              WriteResult::failed(QStringLiteral("The persistence value exceeds the safe size limit.")));
    // The failed write left the previously written "kept" in place.
    EXPECT_EQ(stored(), QStringLiteral("kept"));
    EXPECT_EQ(QCoro::waitFor(write(QStringLiteral("next"), 3)), WriteResult::written());
    EXPECT_EQ(stored(), QStringLiteral("next"));
}

TEST_F(PersistenceWriteQueueTest, ClearWithANewerRevisionSupersedesThePendingWrite)
{
    ASSERT_EQ(QCoro::waitFor(write(QStringLiteral("old"), 1)), WriteResult::written());
    // The event loop does not turn between these calls, so revision 2 has not started and the
    // clear at revision 3 supersedes it. Afterwards neither the document nor its backup twin
    // remains.
    auto pending = write(QStringLiteral("new"), 2);
    auto clear = m_queue->enqueueClear(QStringLiteral("history.json"), 3);
    EXPECT_EQ(QCoro::waitFor(pending), WriteResult::superseded());
    EXPECT_EQ(QCoro::waitFor(clear), WriteResult::written());
    EXPECT_FALSE(m_persistence.hasBoundedRegularFile(QStringLiteral("history.json")));
    EXPECT_FALSE(QFile::exists(m_persistence.filePath(QStringLiteral("history.json.backup"))));
}

TEST_F(PersistenceWriteQueueTest, PileUpDuringAWriteCostsOneMoreWrite)
{
    m_probe->gated = true;
    auto first = write(QStringLiteral("0"), 0);
    QCoreApplication::processEvents();
    m_probe->entered.acquire();
    std::vector<QCoro::Task<WriteResult>> pile;
    // Each new revision supersedes the one before it. Revisions 1 to 1999 are therefore answered
    // while 0 is held, and only 2000 is written afterwards.
    for (quint64 revision = 1; revision <= 2000; ++revision)
        pile.push_back(write(QString::number(revision), revision));
    // Everything but the newest is answered while the first write is still held.
    QCoreApplication::processEvents();
    // i + 1 < size leaves out the last task, revision 2000, which must still wait for the held
    // write.
    for (size_t i = 0; i + 1 < pile.size(); ++i)
        EXPECT_TRUE(pile[i].isReady()) << i;
    releaseGate();
    EXPECT_EQ(QCoro::waitFor(first), WriteResult::written());
    EXPECT_EQ(QCoro::waitFor(pile.back()), WriteResult::written());
    EXPECT_EQ(m_probe->encodedOrder(), (QStringList{QStringLiteral("0"), QStringLiteral("2000")}));
    EXPECT_EQ(stored(), QStringLiteral("2000"));
}

TEST_F(PersistenceWriteQueueTest, ConcurrentWritesOfSeveralNamesEndInTheNewestStates)
{
    const QStringList names{QStringLiteral("a.json"), QStringLiteral("b.json"), QStringLiteral("c.json"),
                            QStringLiteral("d.json")};
    std::vector<std::pair<quint64, QCoro::Task<WriteResult>>> tasks;
    for (quint64 revision = 1; revision <= 300; ++revision) {
        for (const QString &name : names)
            tasks.emplace_back(revision, m_queue->enqueue(document(name + u':' + QString::number(revision)), name, revision));
        // The loop turns after revisions 7, 14, …, 294, 42 times in all, so writes start at varied
        // points in the stream.
        if (revision % 7 == 0)
            QCoreApplication::processEvents(); // let some writes start between the requests
    }
    for (auto &[revision, task] : tasks) {
        const WriteResult result = QCoro::waitFor(task);
        EXPECT_TRUE(result == WriteResult::written() || result == WriteResult::superseded());
        if (revision == 300) {
            EXPECT_EQ(result, WriteResult::written());
        }
    }
    for (const QString &name : names) {
        EXPECT_EQ(stored(name), name + QStringLiteral(":300"));
        // Per name, the writes that ran did so in revision order.
        qint64 previous = 0;
        for (const QString &entry : m_probe->encodedOrder()) {
            if (!entry.startsWith(name))
                continue;
            // For "b.json:42" the section after the colon gives 42.
            const qint64 revision = entry.section(u':', 1).toLongLong();
            EXPECT_GT(revision, previous) << name.toStdString();
            previous = revision;
        }
    }
}

// The engine makes its requests from background threads; they are accepted on the queue's thread
// and keep their revision order there.
TEST_F(PersistenceWriteQueueTest, RequestsFromOtherThreadsAreAcceptedOnTheQueuesThread)
{
    constexpr int threads = 4;
    constexpr int requestsEach = 25;
    std::atomic<int> failures = 0;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back(QThread::create([this, thread, &failures] {
            for (int index = 0; index < requestsEach; ++index) {
                // Gives each thread distinct interleaved revisions from 1 to 100. Thread 0 gets 1,
                // 5, …, 97 and thread 3 gets 4, 8, …, 100. The highest is 24·4+3+1 = 100 =
                // threads·requestsEach, which is the value expected on disk.
                const int revision = index * threads + thread + 1;
                // The worker blocks here while its request is accepted on the main thread's queue,
                // which only moves because the main thread pumps events below.
                const WriteResult result = QCoro::waitFor(write(QString::number(revision), quint64(revision)));
                if (!result.isSuccess())
                    ++failures;
            }
        }));
        workers.back()->start();
    }
    for (const auto &worker : workers) {
        // Pumps events in slices of up to 10 ms until each worker ends; without this no worker
        // request would ever be accepted.
        while (!worker->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(stored(), QString::number(threads * requestsEach));
}

TEST_F(PersistenceWriteQueueTest, AcceptedWritesOutliveTheQueue)
{
    auto task = write(QStringLiteral("last words"), 1);
    // The queue is destroyed right after accepting the request, yet the write still completes and
    // reaches disk.
    m_queue.reset();
    EXPECT_EQ(QCoro::waitFor(task), WriteResult::written());
    EXPECT_EQ(stored(), QStringLiteral("last words"));
}

// The application ends with a write still queued and a caller awaiting it, as when a quit's wait
// for the writes runs out: the process still exits (a hang here is caught by the test's time limit).
TEST_F(PersistenceWriteQueueTest, AWriteStillQueuedWhenTheApplicationEndsLetsTheProcessExit)
{
    static QObject *const caller = new QObject; // lives to the process's end, as a window's page does
    // The callback is bound to an object that is never deleted, so a caller is still attached when
    // the queue is destroyed with the write queued.
    QCoro::connect(write(QStringLiteral("unsaved"), 1), caller, [](const WriteResult &) {});
    m_queue.reset();
}

} // namespace
} // namespace lumerant
