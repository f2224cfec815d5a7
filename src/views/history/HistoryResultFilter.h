#pragma once

#include <array>
#include <utility>

#include <QtGlobal>

#include "base/RawValueEnum.h"

namespace lumerant {

// Which finished batches the history list shows, by their outcome.
enum class HistoryResultFilter { all, successful, failures };

template <>
struct RawValues<HistoryResultFilter>
{
    static constexpr std::array cases{
        std::pair{HistoryResultFilter::all, "all"},
        std::pair{HistoryResultFilter::successful, "successful"},
        std::pair{HistoryResultFilter::failures, "failures"},
    };
};

// A batch with no outcome at all matches only `all`; one with any failure never counts as successful.
inline bool matches(HistoryResultFilter filter, qint64 successes, qint64 failures)
{
    switch (filter) {
    case HistoryResultFilter::all:
        return true;
    case HistoryResultFilter::successful:
        return successes >= 1 && failures == 0;
    case HistoryResultFilter::failures:
        return failures > 0;
    }
    return true;
}

enum class HistorySortOrder { newest, oldest };

template <>
struct RawValues<HistorySortOrder>
{
    static constexpr std::array cases{
        std::pair{HistorySortOrder::newest, "newest"},
        std::pair{HistorySortOrder::oldest, "oldest"},
    };
};

} // namespace lumerant
