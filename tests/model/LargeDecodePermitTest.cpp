#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/LargeDecodePermit.h"
#include "support/LargeDecodePermitWaits.h"

using namespace lumerant;

namespace {

// Takes the permit on a thread of its own and notes its name while holding it: the notes come in
// the order the permit was handed out.
class Waiter
{
public:
    Waiter(LargeDecodePermit &permit, DecodePriority priority, std::string name, std::vector<std::string> &order,
           std::mutex &orderMutex, CancelToken cancel = {})
        : m_thread([&permit, priority, name = std::move(name), &order, &orderMutex, cancel, this] {
            const LargeDecodePermit::Lease lease = permit.acquire(priority, cancel);
            m_acquired = bool(lease);
            if (lease) {
                const std::lock_guard lock(orderMutex);
                order.push_back(name);
            }
        })
    {
    }
    Waiter(const Waiter &) = delete;
    Waiter &operator=(const Waiter &) = delete;
    ~Waiter() { join(); }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Read after join().
    bool acquired() const { return m_acquired; }

private:
    bool m_acquired = false;
    std::thread m_thread;
};

const char *nameOf(DecodePriority priority)
{
    return priority == DecodePriority::awaited ? "awaited" : "thumbnail";
}

// Who gets a place beside the decodes that hold the permit, and whom a waiting awaited decode asks
// to give way: only a thumbnail, and only when the awaited decode would otherwise wait.
TEST(LargeDecodePermit, AtMostTwoHoldAndNeverTwoThumbnails)
{
    using enum DecodePriority;
    struct Row
    {
        std::vector<DecodePriority> holding;
        DecodePriority asking;
        bool startsAtOnce;
        bool thumbnailAskedToGiveWay;
    };
    const Row rows[] = {
        {{thumbnail}, awaited, true, false},
        {{thumbnail}, thumbnail, false, false},
        {{awaited}, thumbnail, true, false},
        {{awaited}, awaited, true, false},
        {{awaited, awaited}, awaited, false, false},
        {{awaited, awaited}, thumbnail, false, false},
        {{awaited, thumbnail}, awaited, false, true},
        {{awaited, thumbnail}, thumbnail, false, false},
    };
    for (const Row &row : rows) {
        std::string trace = std::string(nameOf(row.asking)) + " beside";
        for (const DecodePriority held : row.holding)
            trace += std::string(" ") + nameOf(held);
        SCOPED_TRACE(trace);
        LargeDecodePermit permit;
        std::vector<LargeDecodePermit::Lease> holders;
        for (const DecodePriority held : row.holding)
            holders.push_back(permit.acquire(held, {}));

        std::vector<std::string> order;
        std::mutex orderMutex;
        Waiter asking(permit, row.asking, "asking", order, orderMutex);
        if (row.startsAtOnce) {
            asking.join(); // never returns if it waits for a holder
        } else {
            test::untilWaitingForPermit(1, permit);
            const std::lock_guard lock(orderMutex);
            EXPECT_TRUE(order.empty());
        }
        for (std::size_t i = 0; i < holders.size(); ++i)
            EXPECT_EQ(holders[i].yielded(), row.thumbnailAskedToGiveWay && row.holding[i] == thumbnail);
        holders.clear();
        asking.join();
        EXPECT_EQ(order, std::vector<std::string>{"asking"});
        EXPECT_EQ(permit.waiting(), 0);
    }
}

// Awaited decodes take a place before every thumbnail that waited longer, and each kind goes in the
// order it came.
TEST(LargeDecodePermit, AwaitedDecodesGoFirstAndEachKindInTheOrderItCame)
{
    LargeDecodePermit permit;
    std::vector<std::string> order;
    std::mutex orderMutex;
    std::vector<LargeDecodePermit::Lease> holders = test::holdEveryPlace(permit);

    Waiter firstThumbnail(permit, DecodePriority::thumbnail, "thumbnail 1", order, orderMutex);
    test::untilWaitingForPermit(1, permit);
    Waiter secondThumbnail(permit, DecodePriority::thumbnail, "thumbnail 2", order, orderMutex);
    test::untilWaitingForPermit(2, permit);
    Waiter firstAwaited(permit, DecodePriority::awaited, "awaited 1", order, orderMutex);
    test::untilWaitingForPermit(3, permit);
    Waiter secondAwaited(permit, DecodePriority::awaited, "awaited 2", order, orderMutex);
    test::untilWaitingForPermit(4, permit);

    // One place comes free: the waiters take it one after another.
    holders.pop_back();
    for (Waiter *waiter : {&firstThumbnail, &secondThumbnail, &firstAwaited, &secondAwaited})
        waiter->join();
    EXPECT_EQ(order, (std::vector<std::string>{"awaited 1", "awaited 2", "thumbnail 1", "thumbnail 2"}));
    EXPECT_EQ(permit.waiting(), 0);
}

// A thumbnail that gave its place to an awaited decode takes the next one ahead of the thumbnails
// that came after it, with a fresh token; one whose caller cancels meanwhile leaves with none.
TEST(LargeDecodePermit, ThumbnailThatGaveWayKeepsItsTurn)
{
    LargeDecodePermit permit;
    std::vector<std::string> order;
    std::mutex orderMutex;
    const LargeDecodePermit::Lease awaited = permit.acquire(DecodePriority::awaited, {});
    LargeDecodePermit::Lease gaveWay = permit.acquire(DecodePriority::thumbnail, {});
    Waiter later(permit, DecodePriority::thumbnail, "later thumbnail", order, orderMutex);
    test::untilWaitingForPermit(1, permit);
    Waiter asking(permit, DecodePriority::awaited, "awaited", order, orderMutex);
    test::untilWaitingForPermit(2, permit);
    EXPECT_TRUE(gaveWay.yielded());

    bool freshToken = false;
    std::thread again([&] {
        gaveWay.waitForTurnAgain();
        freshToken = gaveWay && !gaveWay.cancel().isCancelled();
        {
            const std::lock_guard lock(orderMutex);
            order.push_back("thumbnail that gave way");
        }
        gaveWay.reset();
    });
    again.join();
    later.join();
    asking.join();
    EXPECT_TRUE(freshToken);
    EXPECT_EQ(order, (std::vector<std::string>{"awaited", "thumbnail that gave way", "later thumbnail"}));

    LargeDecodePermit other;
    const CancelToken cancel = CancelToken::create();
    LargeDecodePermit::Lease thumbnail = other.acquire(DecodePriority::thumbnail, cancel);
    const LargeDecodePermit::Lease first = other.acquire(DecodePriority::awaited, {});
    LargeDecodePermit::Lease second;
    std::thread secondAsking([&] { second = other.acquire(DecodePriority::awaited, {}); });
    test::untilWaitingForPermit(1, other);
    EXPECT_TRUE(thumbnail.yielded());
    std::thread cancelled([&] { thumbnail.waitForTurnAgain(); });
    secondAsking.join(); // takes the place given back
    test::untilWaitingForPermit(1, other);
    cancel.cancel();
    cancelled.join(); // never returns if the cancel leaves it waiting
    EXPECT_TRUE(second);
    EXPECT_FALSE(thumbnail);
    EXPECT_EQ(other.waiting(), 0);
}

// A waiter whose token is cancelled leaves at once, with no permit, while another holds it, and the
// one behind it moves up; the lease's token follows the caller's.
TEST(LargeDecodePermit, CancelledWaiterLeavesAtOnce)
{
    for (const DecodePriority priority : {DecodePriority::awaited, DecodePriority::thumbnail}) {
        SCOPED_TRACE(priority == DecodePriority::awaited ? "awaited" : "thumbnail");
        LargeDecodePermit permit;
        std::vector<std::string> order;
        std::mutex orderMutex;
        std::vector<LargeDecodePermit::Lease> holders = test::holdEveryPlace(permit);
        const CancelToken cancel = CancelToken::create();
        Waiter cancelled(permit, priority, "cancelled", order, orderMutex, cancel);
        test::untilWaitingForPermit(1, permit);
        Waiter behind(permit, DecodePriority::thumbnail, "behind", order, orderMutex);
        test::untilWaitingForPermit(2, permit);

        cancel.cancel();
        cancelled.join(); // never returns if the cancel leaves it waiting
        EXPECT_FALSE(cancelled.acquired());
        EXPECT_EQ(permit.waiting(), 1);
        for (const LargeDecodePermit::Lease &holder : holders)
            EXPECT_FALSE(holder.cancel().isCancelled());

        holders.clear();
        behind.join();
        EXPECT_EQ(order, std::vector<std::string>{"behind"});
    }

    LargeDecodePermit permit;
    const CancelToken cancel = CancelToken::create();
    LargeDecodePermit::Lease lease = permit.acquire(DecodePriority::thumbnail, cancel);
    ASSERT_TRUE(lease);
    cancel.cancel();
    EXPECT_TRUE(lease.cancel().isCancelled());
    EXPECT_FALSE(lease.yielded()) << "the caller cancelled: nothing to start again";
    lease.reset();
    EXPECT_FALSE(permit.acquire(DecodePriority::awaited, cancel)) << "a cancelled token takes no free permit";
    EXPECT_TRUE(permit.acquire(DecodePriority::awaited, {}));
}

} // namespace
