/*
 * Tests SingleFlight, which lets concurrent callers share one running async operation. Each caller
 * co_awaits run with an operation factory and its own cancel token, and gets the operation's value
 * or nullopt. Backend counts what the shared exchange did, and its VirtualClock lets the test
 * decide when the one-second exchange ends. callAndRecord stands for one caller, pushing its
 * result into a vector so the tests can see which callers were answered, in what order, and with
 * what. The tests cover joining, a waiter cancelling, abandoning or destroying the flight, and
 * operations that finish at once or throw.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>

#include "base/SingleFlight.h"
#include "support/VirtualClock.h"

using namespace lumerant;
using namespace std::chrono_literals;

namespace {

// What the shared operation did; kept by the test for as long as operations may run.
struct Backend
{
    // Operations sleep on this clock, and they only finish when a test advances it.
    VirtualClock clock;
    int started = 0;
    int completed = 0;
    int sawCancel = 0;
};

// An exchange that takes one virtual second and answers with its own number times ten.
QCoro::Task<int> exchange(Backend *backend, CancelToken token)
{
    // started numbers the operations 1, 2, ..., so a result tells which operation a caller joined:
    // the first returns 10, the second 20.
    const int number = ++backend->started;
    const bool elapsed = co_await backend->clock.sleep(1s, token);
    // sleep yields false when the token is cancelled before the second passes, so a cancelled
    // operation counts in sawCancel and returns -1 instead.
    if (!elapsed) {
        ++backend->sawCancel;
        co_return -1;
    }
    ++backend->completed;
    co_return number * 10;
}

SingleFlight<int>::Operation exchangeOn(Backend *backend)
{
    return [backend](CancelToken token) { return exchange(backend, token); };
}

QCoro::Task<> callAndRecord(SingleFlight<int> *flight, SingleFlight<int>::Operation start, CancelToken token,
                            std::vector<std::optional<int>> *results)
{
    // nullopt means this caller got no value: it was cancelled, the flight was abandoned or
    // destroyed, or the operation threw.
    const std::optional<int> result = co_await flight->run(start, std::move(token));
    results->push_back(result);
}

} // namespace

TEST(SingleFlight, CallersJoinOneOperationAndTheNextCallStartsAnother)
{
    Backend backend;
    SingleFlight<int> flight;
    std::vector<std::optional<int>> results;
    for (int i = 0; i < 3; ++i)
        callAndRecord(&flight, exchangeOn(&backend), {}, &results);
    EXPECT_EQ(backend.started, 1);
    EXPECT_TRUE(flight.isRunning());
    EXPECT_EQ(flight.waiterCount(), 3);

    backend.clock.advance(1s);
    EXPECT_EQ(results, (std::vector<std::optional<int>>{10, 10, 10}));
    EXPECT_FALSE(flight.isRunning());

    // Once the first operation has completed the flight is idle, so this call starts a second
    // operation, numbered 2.
    callAndRecord(&flight, exchangeOn(&backend), {}, &results);
    backend.clock.advance(1s);
    EXPECT_EQ(backend.started, 2);
    EXPECT_EQ(results.back(), 20);
}

TEST(SingleFlight, CancelledWaiterLeavesWhileTheOperationGoesOnForOthers)
{
    Backend backend;
    SingleFlight<int> flight;
    std::vector<std::optional<int>> results;
    const CancelToken impatient = CancelToken::create();
    callAndRecord(&flight, exchangeOn(&backend), impatient, &results);
    callAndRecord(&flight, exchangeOn(&backend), {}, &results);

    impatient.cancel();
    // The cancelled waiter is removed at once, but its nullopt arrives only after events are
    // processed.
    EXPECT_EQ(flight.waiterCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(results, (std::vector<std::optional<int>>{std::nullopt}));

    backend.clock.advance(1s);
    EXPECT_EQ(results, (std::vector<std::optional<int>>{std::nullopt, 10}));
    // The remaining waiter keeps the operation going: it is not cancelled and still yields 10.
    EXPECT_EQ(backend.sawCancel, 0);
    EXPECT_EQ(backend.completed, 1);

    // A caller already cancelled does not start anything.
    callAndRecord(&flight, exchangeOn(&backend), impatient, &results);
    EXPECT_EQ(backend.started, 1);
    // A caller whose token is already cancelled gets nullopt without the event loop running, and
    // started stays 1.
    EXPECT_EQ(results.back(), std::nullopt);
}

TEST(SingleFlight, OperationLeftWithoutWaitersStillCompletes)
{
    Backend backend;
    SingleFlight<int> flight;
    std::vector<std::optional<int>> results;
    const CancelToken token = CancelToken::create();
    callAndRecord(&flight, exchangeOn(&backend), token, &results);
    // With its only waiter gone, the operation is expected to keep running rather than be
    // cancelled.
    token.cancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(flight.isRunning());
    backend.clock.advance(1s);
    EXPECT_EQ(backend.completed, 1);
    EXPECT_EQ(backend.sawCancel, 0);
}

// Destroying the owner and abandoning the flight behave alike: waiters get nothing, the operation
// is told to stop, and no one touches the dead owner.
TEST(SingleFlight, AbandonedOrDestroyedFlightReleasesWaitersAndCancelsTheOperation)
{
    for (const bool destroyOwner : {false, true}) {
        Backend backend;
        // The flight is held by unique_ptr so the destroyOwner pass can delete it while both
        // callers wait.
        auto flight = std::make_unique<SingleFlight<int>>();
        std::vector<std::optional<int>> results;
        callAndRecord(flight.get(), exchangeOn(&backend), {}, &results);
        callAndRecord(flight.get(), exchangeOn(&backend), {}, &results);

        if (destroyOwner) {
            flight.reset();
        } else {
            flight->abandon();
            EXPECT_FALSE(flight->isRunning());
        }
        EXPECT_TRUE(results.empty()) << "resumed inside abandon()";
        QCoreApplication::processEvents();
        EXPECT_EQ(results, (std::vector<std::optional<int>>{std::nullopt, std::nullopt})) << destroyOwner;
        // The operation's token is cancelled, so its sleep ends early and counts one sawCancel.
        // pendingSleepers 0 shows that nothing is left waiting on the clock.
        EXPECT_EQ(backend.sawCancel, 1) << destroyOwner;
        EXPECT_EQ(backend.clock.pendingSleepers(), 0) << destroyOwner;

        if (flight) {
            // Backend is fresh for each pass, so this operation is number 2 and returns 20 after
            // one second. It shows that an abandoned flight can be used again.
            callAndRecord(flight.get(), exchangeOn(&backend), {}, &results);
            backend.clock.advance(1s);
            EXPECT_EQ(results.back(), 20);
        }
    }
}

TEST(SingleFlight, ImmediateAndThrowingOperationsEndTheFlight)
{
    SingleFlight<int> flight;
    std::vector<std::optional<int>> results;
    int calls = 0;
    // This operation completes without suspending, so each call finds the flight idle and runs its
    // own operation, giving 1 and then 2.
    auto immediate = [&calls](CancelToken) -> QCoro::Task<int> { co_return ++calls; };
    callAndRecord(&flight, immediate, {}, &results);
    callAndRecord(&flight, immediate, {}, &results);
    EXPECT_EQ(results, (std::vector<std::optional<int>>{1, 2}));
    EXPECT_FALSE(flight.isRunning());

    auto throwing = [](CancelToken) -> QCoro::Task<int> {
        throw std::runtime_error("programming error");
        // The co_return makes the lambda a coroutine, so the exception is raised inside the
        // operation's task rather than at the call.
        co_return 0;
    };
    callAndRecord(&flight, throwing, {}, &results);
    EXPECT_EQ(results.back(), std::nullopt);
    EXPECT_FALSE(flight.isRunning());
}
