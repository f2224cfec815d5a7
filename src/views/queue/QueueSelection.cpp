/*
 * Computes the queue's batch selection as set arithmetic over standardised source paths. Every
 * query works on copies and returns a new set. The two batch actions instead change the caller's
 * set in place around a call to the passed action, each in its own order.
 */
#include "views/queue/QueueSelection.h"

#include <algorithm>

namespace lumerant {

QSet<QString> QueueSelection::targets(const QSet<QString> &selected, const QSet<QString> &visible)
{
    return QSet<QString>(selected).intersect(visible);
}

QSet<QString> QueueSelection::selectAll(const QSet<QString> &selected, const QSet<QString> &visible)
{
    return QSet<QString>(selected).unite(visible);
}

QSet<QString> QueueSelection::invert(const QSet<QString> &selected, const QSet<QString> &visible)
{
    // (selected − visible) ∪ (visible − selected): selected {a, b} with visible {b, c} gives {a,
    // c}.
    return QSet<QString>(selected).subtract(visible).unite(QSet<QString>(visible).subtract(selected));
}

QSet<QString> QueueSelection::toggled(const QSet<QString> &selected, const QString &path)
{
    QSet<QString> result = selected;
    // remove() reports whether the path was present, so one lookup decides between dropping and
    // adding.
    if (!result.remove(path))
        result.insert(path);
    return result;
}

QSet<QString> QueueSelection::afterModeChange(const QSet<QString> &selected, bool selectionMode)
{
    return selectionMode ? selected : QSet<QString>();
}

void QueueSelection::excludeSelected(QSet<QString> &selected, const QSet<QString> &visible, const SourceAction &remove)
{
    const QSet<QString> chosen = targets(selected, visible);
    if (chosen.isEmpty())
        return;
    // The action runs while the selection still holds the targets; they are dropped only
    // afterwards.
    remove(chosen);
    selected.subtract(chosen);
}

void QueueSelection::regenerateSelected(QSet<QString> &selected, const QSet<QString> &visible,
                                        const SourceAction &regenerate)
{
    const QSet<QString> chosen = targets(selected, visible);
    if (chosen.isEmpty())
        return;
    // Unlike excludeSelected, the targets leave the selection before the action runs.
    selected.subtract(chosen);
    regenerate(chosen);
}

bool QueueSelection::rootAllSelected(const QStringList &rootImages, const QSet<QString> &selected)
{
    // An empty root is never all selected, so toggleRoot on it changes nothing.
    return !rootImages.isEmpty()
        && std::all_of(rootImages.begin(), rootImages.end(), [&selected](const QString &path) { return selected.contains(path); });
}

QSet<QString> QueueSelection::toggleRoot(const QSet<QString> &selected, const QStringList &rootImages)
{
    QSet<QString> result = selected;
    // Decided once before the loop: root {a, b} with selected {a} is not all selected, so b is
    // added and a stays.
    const bool all = rootAllSelected(rootImages, selected);
    for (const QString &path : rootImages) {
        if (all)
            result.remove(path);
        else
            result.insert(path);
    }
    return result;
}

} // namespace lumerant
