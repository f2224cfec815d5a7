#include <benchmark/benchmark.h>

#include <coroutine>
#include <vector>

#include <QCoreApplication>

#include "base/CancelToken.h"
#include "base/Random.h"
#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"

using namespace lumerant;

namespace {

// Stands in for the network call: the permit is held across one event-loop turn, so the other
// callers really queue up behind the three slots.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { detail::resumeOnNextTurn(handle); }
    void await_resume() const noexcept {}
};

QCoro::Task<> requestThroughGate(GenerationRequestCoordinator *gate, int *done)
{
    const std::optional<QUuid> permit = co_await gate->acquire(1);
    co_await NextTurn();
    if (permit)
        gate->release(*permit);
    ++*done;
}

QCoro::Task<> requestWithoutGate(int *done)
{
    co_await NextTurn();
    ++*done;
}

QCoro::Task<> waitAndCount(GenerationRequestCoordinator *gate, CancelToken token, int *done)
{
    const std::optional<QUuid> permit = co_await gate->acquire(1, token);
    if (permit)
        gate->release(*permit);
    ++*done;
}

QCoro::Task<> holdSlot(GenerationRequestCoordinator *gate, std::optional<QUuid> *permit)
{
    const std::optional<QUuid> granted = co_await gate->acquire(1);
    *permit = granted;
}

void runUntil(const int *done, int target)
{
    while (*done < target)
        QCoreApplication::processEvents();
}

// Three engines' worth of slots (limit 3), spacing 0 on a virtual clock: the figure is the gate's
// bookkeeping and the event-loop hop of each grant, not sleeps.
void gatePermits(benchmark::State &state)
{
    const int callers = static_cast<int>(state.range(0));
    VirtualClock clock;
    SeededRandom random;
    GenerationRequestCoordinator gate(clock, random);
    gate.updateLimit(3);
    for (auto _ : state) {
        int done = 0;
        for (int caller = 0; caller < callers; ++caller)
            requestThroughGate(&gate, &done);
        runUntil(&done, callers);
    }
    state.SetItemsProcessed(state.iterations() * callers);
}

// The same callers without the gate: subtract this from the figure above for the gate's own cost.
void eventTurnBaseline(benchmark::State &state)
{
    const int callers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int done = 0;
        for (int caller = 0; caller < callers; ++caller)
            requestWithoutGate(&done);
        runUntil(&done, callers);
    }
    state.SetItemsProcessed(state.iterations() * callers);
}

// The bookkeeping alone: a free slot is granted without suspending, so acquire and release run
// back to back without the event loop.
void uncontendedAcquireRelease(benchmark::State &state)
{
    const int callers = static_cast<int>(state.range(0));
    VirtualClock clock;
    SeededRandom random;
    GenerationRequestCoordinator gate(clock, random);
    for (auto _ : state) {
        int done = 0;
        for (int caller = 0; caller < callers; ++caller)
            waitAndCount(&gate, {}, &done);
        if (done != callers)
            state.SkipWithError("a free slot was not granted at once");
    }
    state.SetItemsProcessed(state.iterations() * callers);
}

// Withdrawal searches the waiting list: the worst case is cancelling the newest waiter first.
void withdrawWaitersNewestFirst(benchmark::State &state)
{
    const int callers = static_cast<int>(state.range(0));
    VirtualClock clock;
    SeededRandom random;
    GenerationRequestCoordinator gate(clock, random);
    gate.updateLimit(1);
    for (auto _ : state) {
        state.PauseTiming();
        int done = 0;
        std::optional<QUuid> holder;
        holdSlot(&gate, &holder);
        std::vector<CancelToken> tokens;
        for (int caller = 0; caller < callers; ++caller) {
            tokens.push_back(CancelToken::create());
            waitAndCount(&gate, tokens.back(), &done);
        }
        state.ResumeTiming();
        for (auto token = tokens.rbegin(); token != tokens.rend(); ++token)
            token->cancel();
        runUntil(&done, callers);
        state.PauseTiming();
        gate.release(holder.value());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * callers);
}

} // namespace

BENCHMARK(gatePermits)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(eventTurnBaseline)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(uncontendedAcquireRelease)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(withdrawWaitersNewestFirst)->Arg(1000)->Unit(benchmark::kMicrosecond);
