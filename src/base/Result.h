#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumerant {

// The outcome of a fallible operation: a value or an error. GCC 12 has no std::expected in C++20.
// Both directions convert implicitly, so a function can `return value;` or `return error;`; the
// value and error types must therefore differ.
template <typename T, typename E>
class [[nodiscard]] Result
{
    static_assert(!std::is_same_v<T, E>, "value and error types must differ");

public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const E &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};

template <typename E>
class [[nodiscard]] Result<void, E>
{
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const E &error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

} // namespace lumerant
