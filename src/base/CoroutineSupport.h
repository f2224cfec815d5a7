#pragma once

#include <coroutine>
#include <type_traits>

namespace lumerant::detail {

// Resumes a suspended coroutine on the next turn of the current thread's event loop. Used where a
// wait ends for a reason other than its own event (cancellation, abandonment), so the waiting
// coroutine never runs inside the code that cancelled it.
void resumeOnNextTurn(std::coroutine_handle<> handle);

// GCC 12 destroys a lambda written inside a co_await expression twice. Functions whose calls are
// usually co_awaited refuse such temporaries at compile time; trivially destructible ones
// (captureless lambdas, function pointers) survive a second destruction and are let through.
template<typename F>
inline constexpr bool safeToPassInCoAwait =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>;

} // namespace lumerant::detail
