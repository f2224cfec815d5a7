#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringView>

namespace lumerant {

// Enumerations whose persisted and wire form is a fixed text per case. An enumeration opts in by
// specialising RawValues<E> with a `cases` array of {case, raw value} in declaration order:
//
//     template <> struct RawValues<ImageOutputFormat> {
//         static constexpr std::array cases{std::pair{ImageOutputFormat::jpeg, "jpeg"}, …};
//     };
//
// Parsing is exact: case-sensitive, no trimming, no fallback case.
template <typename E>
struct RawValues;

template <typename E>
concept RawValueEnum = requires { RawValues<E>::cases; };

template <RawValueEnum E>
QString rawValue(E value)
{
    for (const auto &[candidate, text] : RawValues<E>::cases) {
        if (candidate == value)
            return QString::fromUtf8(text);
    }
    return {};
}

template <RawValueEnum E>
std::optional<E> fromRawValue(QStringView text)
{
    for (const auto &[candidate, raw] : RawValues<E>::cases) {
        if (text == QLatin1String(raw))
            return candidate;
    }
    return std::nullopt;
}

template <RawValueEnum E>
const QList<E> &allCases()
{
    static const QList<E> cases = [] {
        QList<E> list;
        for (const auto &entry : RawValues<E>::cases)
            list.append(entry.first);
        return list;
    }();
    return cases;
}

} // namespace lumerant
