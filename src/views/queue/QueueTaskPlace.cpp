/*
 * Locates the shown task among the listed ones and derives step availability, the step target and
 * the counter from that index and count.
 */
#include "views/queue/QueueTaskPlace.h"

#include <algorithm>

#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

QueueTaskPlace QueueTaskPlace::of(const QStringList &listed, const QString &shown)
{
    const qsizetype at = listed.indexOf(shown);
    return {at < 0 ? std::nullopt : std::optional(at), listed.size()};
}

bool QueueTaskPlace::canStep(int step) const
{
    if (count <= 0)
        return false;
    if (!index)
        return step > 0;
    return step < 0 ? *index > 0 : *index < count - 1;
}

std::optional<qsizetype> QueueTaskPlace::target(int step) const
{
    if (count <= 0)
        return std::nullopt;
    // Without a place the start is −1: a step of +1 lands on 0, and so does −1 after clamping; at
    // 4 of 5, +1 stays at 4.
    return std::clamp<qsizetype>(index.value_or(-1) + step, 0, count - 1);
}

QString QueueTaskPlace::counter(AppLanguage language) const
{
    return QueueTaskPresentation::counter(language, index, count);
}

} // namespace lumerant
