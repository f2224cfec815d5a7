/*
 * Keeps a run's failure list free of repeated jobs and ordered by output index, and compares items
 * and notices field by field.
 */
#include "model/GenerationFailureNotice.h"

#include <algorithm>
#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

bool GenerationFailureItem::operator==(const GenerationFailureItem &other) const
{
    return ValueEquality::equalFields(std::tie(jobID, outputIndex, reason),
                                      std::tie(other.jobID, other.outputIndex, other.reason));
}

void GenerationFailureNotice::append(const GenerationFailureItem &item)
{
    const bool listed = std::any_of(failures.cbegin(), failures.cend(),
                                    [&item](const GenerationFailureItem &existing) { return existing.jobID == item.jobID; });
    if (listed)
        return;
    failures.append(item);
    // Sorting after each append keeps the list ordered; stable_sort leaves equal indices in
    // arrival order, so indices arriving as 3, 1, 1 end as 1, 1, 3 with the earlier 1 first.
    std::stable_sort(failures.begin(), failures.end(), [](const auto &a, const auto &b) {
        return a.outputIndex < b.outputIndex;
    });
}

bool GenerationFailureNotice::operator==(const GenerationFailureNotice &other) const
{
    // The failures compare in order, so the same items in another order are unequal.
    return id == other.id && failures == other.failures;
}

} // namespace lumerant
