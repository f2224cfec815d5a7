#pragma once

#include <functional>

#include <QSet>
#include <QString>
#include <QStringList>

namespace lumerant {

// The batch selection of the queue. Every action works on the selected tasks the user can see
// (selected ∩ visible); selected tasks hidden by the search are neither counted nor acted on and
// stay selected. Paths are compared in their standardised form.
class QueueSelection
{
public:
    using SourceAction = std::function<void(const QSet<QString> &paths)>;

    QueueSelection() = delete;

    static QSet<QString> targets(const QSet<QString> &selected, const QSet<QString> &visible);
    static QSet<QString> selectAll(const QSet<QString> &selected, const QSet<QString> &visible);
    // The visible tasks flip; hidden selected ones stay.
    static QSet<QString> invert(const QSet<QString> &selected, const QSet<QString> &visible);
    static QSet<QString> toggled(const QSet<QString> &selected, const QString &path);
    // Leaving selection mode empties the selection.
    static QSet<QString> afterModeChange(const QSet<QString> &selected, bool selectionMode);

    // Removes the targets through `remove`, then drops them from the selection. Nothing happens
    // without targets.
    static void excludeSelected(QSet<QString> &selected, const QSet<QString> &visible, const SourceAction &remove);
    // Drops the targets from the selection, then regenerates them through `regenerate`.
    static void regenerateSelected(QSet<QString> &selected, const QSet<QString> &visible,
                                   const SourceAction &regenerate);

    // A root is all selected when it has images and every one is selected.
    static bool rootAllSelected(const QStringList &rootImages, const QSet<QString> &selected);
    // All selected: deselect the root's images; otherwise select them all. Other roots are untouched.
    static QSet<QString> toggleRoot(const QSet<QString> &selected, const QStringList &rootImages);
};

} // namespace lumerant
