#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace lumerant::ValueEquality {

// Field-by-field equality and hashing of the domain records. Texts compare by their canonical
// form, so that a name typed with a precomposed "é" equals the same name with "e" and a combining
// accent; every other field compares with its own ==. A record lists its fields once, as a
// std::tie, and both its == and its qHash go through these helpers, so no field can be left out
// of one but not the other.

bool equal(const QString &a, const QString &b);
size_t hash(const QString &text, size_t seed);

template <typename T>
bool equal(const T &a, const T &b);
template <typename T>
bool equal(const std::optional<T> &a, const std::optional<T> &b);
template <typename T>
bool equal(const QList<T> &a, const QList<T> &b);
template <typename T>
size_t hash(const T &value, size_t seed);
template <typename T>
size_t hash(const std::optional<T> &value, size_t seed);
template <typename T>
size_t hash(const QList<T> &list, size_t seed);

template <typename T>
bool equal(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || equal(*a, *b);
}

template <typename T>
bool equal(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!equal(a[i], b[i]))
            return false;
    }
    return true;
}

template <typename T>
bool equal(const T &a, const T &b)
{
    return a == b;
}

template <typename... Fields>
bool equalFields(const std::tuple<Fields...> &a, const std::tuple<Fields...> &b)
{
    return std::apply([&b](const auto &...left) {
        return std::apply([&left...](const auto &...right) { return (equal(left, right) && ...); }, b);
    }, a);
}

inline size_t combine(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

template <typename T>
size_t hash(const std::optional<T> &value, size_t seed)
{
    return value ? hash(*value, combine(seed, 1)) : combine(seed, 0);
}

template <typename T>
size_t hash(const QList<T> &list, size_t seed)
{
    seed = combine(seed, size_t(list.size()));
    for (const T &item : list)
        seed = hash(item, seed);
    return seed;
}

template <typename T>
size_t hash(const T &value, size_t seed)
{
    // The records' own qHash overloads in namespace lumerant would hide Qt's for built-in types.
    using ::qHash;
    if constexpr (std::is_enum_v<T>)
        return combine(seed, qHash(std::underlying_type_t<T>(value)));
    else
        return combine(seed, qHash(value, 0));
}

template <typename... Fields>
size_t hashFields(const std::tuple<Fields...> &fields, size_t seed)
{
    std::apply([&seed](const auto &...field) { ((seed = hash(field, seed)), ...); }, fields);
    return seed;
}

} // namespace lumerant::ValueEquality
