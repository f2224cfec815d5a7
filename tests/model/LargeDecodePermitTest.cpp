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

// Awaited decodes take the permit before every thumbnail that waited longer; a thumbnail holding it
// is asked to give it back by the first awaited decode, and by no other thumbnail.
TEST(LargeDecodePermit, AwaitedDecodesGoFirstAndEachKindInTheOrderItCame)
{
    LargeDecodePermit permit;
    std::vector<std::string> order;
    std::mutex orderMutex;
    LargeDecodePermit::Lease holder = permit.acquire(DecodePriority::thumbnail, {});
    ASSERT_TRUE(holder);

    Waiter firstThumbnail(permit, DecodePriority::thumbnail, "thumbnail 1", order, orderMutex);
    test::untilWaitingForPermit(1, permit);
    Waiter secondThumbnail(permit, DecodePriority::thumbnail, "thumbnail 2", order, orderMutex);
    test::untilWaitingForPermit(2, permit);
    EXPECT_FALSE(holder.cancel().isCancelled()) << "a thumbnail asked a thumbnail to yield";
    Waiter firstAwaited(permit, DecodePriority::awaited, "awaited 1", order, orderMutex);
    test::untilWaitingForPermit(3, permit);
    EXPECT_TRUE(holder.yielded());
    Waiter secondAwaited(permit, DecodePriority::awaited, "awaited 2", order, orderMutex);
    test::untilWaitingForPermit(4, permit);

    holder.reset();
    for (Waiter *waiter : {&firstThumbnail, &secondThumbnail, &firstAwaited, &secondAwaited})
        waiter->join();
    EXPECT_EQ(order, (std::vector<std::string>{"awaited 1", "awaited 2", "thumbnail 1", "thumbnail 2"}));
    EXPECT_EQ(permit.waiting(), 0);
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
        LargeDecodePermit::Lease holder = permit.acquire(DecodePriority::awaited, {});
        const CancelToken cancel = CancelToken::create();
        Waiter cancelled(permit, priority, "cancelled", order, orderMutex, cancel);
        test::untilWaitingForPermit(1, permit);
        Waiter behind(permit, DecodePriority::thumbnail, "behind", order, orderMutex);
        test::untilWaitingForPermit(2, permit);

        cancel.cancel();
        cancelled.join(); // never returns if the cancel leaves it waiting
        EXPECT_FALSE(cancelled.acquired());
        EXPECT_EQ(permit.waiting(), 1);
        EXPECT_FALSE(holder.cancel().isCancelled());

        holder.reset();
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
