#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/CancelToken.h"

using namespace lumerant;

TEST(CancelToken, DefaultTokenNeverCancels)
{
    CancelToken token;
    bool called = false;
    auto registration = token.onCancelled([&] { called = true; });
    token.cancel();
    EXPECT_FALSE(token.isCancelled());
    EXPECT_FALSE(token.canBeCancelled());
    EXPECT_FALSE(called);
}

TEST(CancelToken, CopiesShareStateAndCallbacksRunOnceInOrder)
{
    const CancelToken token = CancelToken::create();
    const CancelToken copy = token;
    std::vector<int> calls;
    auto first = token.onCancelled([&] { calls.push_back(1); });
    auto second = copy.onCancelled([&] { calls.push_back(2); });
    auto dropped = token.onCancelled([&] { calls.push_back(3); });
    dropped.reset();

    copy.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    auto late = token.onCancelled([&] { calls.push_back(4); });
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
}

// A callback that resumes code which gives up another registration must keep that one from running:
// its owner may already be gone.
TEST(CancelToken, CallbackThatUnregistersAnotherStopsIt)
{
    const CancelToken token = CancelToken::create();
    std::optional<CancelToken::Registration> victim;
    bool victimCalled = false;
    auto killer = token.onCancelled([&] { victim.reset(); });
    victim = token.onCancelled([&] { victimCalled = true; });
    token.cancel();
    EXPECT_FALSE(victimCalled);
}

TEST(CancelToken, ChildFollowsParentButNotTheOtherWay)
{
    const CancelToken parent = CancelToken::create();
    const CancelToken first = parent.child();
    const CancelToken second = parent.child();
    first.cancel();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(second.isCancelled());

    bool notified = false;
    auto registration = second.onCancelled([&] { notified = true; });
    parent.cancel();
    EXPECT_TRUE(second.isCancelled());
    EXPECT_TRUE(notified);
    EXPECT_TRUE(parent.child().isCancelled());
    EXPECT_FALSE(CancelToken().child().isCancelled());
}

// Waits on `waitedOn`'s stop token on a thread of its own until `cancelled` is cancelled here.
void expectCancelEndsTheWait(const CancelToken &waitedOn, const CancelToken &cancelled)
{
    std::mutex mutex;
    std::condition_variable_any changed;
    bool waiting = false;
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        waiting = true;
        changed.notify_all();
        changed.wait(lock, waitedOn.stopToken(), [] { return false; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting; });
    }
    cancelled.cancel();
    waiter.join(); // never returns if the cancel leaves the wait asleep
    EXPECT_TRUE(waitedOn.isCancelled());
}

// A wait on another thread that takes the token's stop token ends when the token, or its parent, is
// cancelled; nothing else would wake it here.
TEST(CancelToken, CancelEndsAWaitOnAnotherThread)
{
    const CancelToken token = CancelToken::create();
    expectCancelEndsTheWait(token, token);
    const CancelToken parent = CancelToken::create();
    expectCancelEndsTheWait(parent.child(), parent);
    EXPECT_FALSE(CancelToken().stopToken().stop_possible());
}
