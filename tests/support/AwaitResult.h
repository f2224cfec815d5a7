#pragma once

#include <optional>

#include <QCoroTask>

namespace lumerant::test {

// Runs a task to its end on the event loop and returns its value (QCoro::waitFor needs a value
// type that can be default-constructed; Result cannot).
template <typename T>
T awaitResult(QCoro::Task<T> task)
{
    auto wrapped = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<T>> {
        T value = co_await std::move(inner);
        co_return std::optional<T>(std::move(value));
    };
    return *QCoro::waitFor(wrapped(std::move(task)));
}

} // namespace lumerant::test
