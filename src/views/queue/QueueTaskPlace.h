#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "model/AppLanguage.h"

namespace lumerant {

// Where the task a preview shows stands among the tasks the queue lists, and where an up or down
// step takes the preview. A task the queue does not list (none is selected, the search hides it,
// or it left the queue) has no place: its counter says so rather than borrow the first row's, and
// a step lands on a listed task. The two previews share this, so neither names a position that no
// row of the queue has.
struct QueueTaskPlace
{
    // None when `shown` is not among `listed`.
    std::optional<qsizetype> index;
    qsizetype count = 0;

    static QueueTaskPlace of(const QStringList &listed, const QString &shown);

    // Whether the step button points at another listed task.
    bool canStep(int step) const;
    // The listed task a step lands on, clamped to the ends (a step past an end stays there, a
    // step from no place starts at the first); none when nothing is listed.
    std::optional<qsizetype> target(int step) const;
    // "2 of 5"; "– of 5" without a place; "0 of 0" when nothing is listed.
    QString counter(AppLanguage language) const;

    bool operator==(const QueueTaskPlace &) const = default;
};

} // namespace lumerant
