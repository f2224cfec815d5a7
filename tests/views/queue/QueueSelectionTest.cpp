/*
 * Checks QueueSelection's set functions against a selection that is partly hidden by a search, so
 * that counting, selecting all, inverting and batch actions reach only the visible tasks while
 * hidden selections survive. Exclude and regenerate hand their targets to a callback, and the
 * tests record the selection inside that callback to pin down whether deselection happens before
 * or after the call. Leaving selection mode, whole-root toggling and single-path toggling are
 * checked on their own.
 */
#include <gtest/gtest.h>

#include "views/queue/QueueSelection.h"

using namespace lumerant;

namespace {

using Paths = QSet<QString>;

} // namespace

// Two of five selected tasks pass the search: a, b visible and selected; c visible; x, y selected
// but hidden.
class QueueSelectionWithHiddenTasks : public ::testing::Test
{
protected:
    // Not const: excludeSelected and regenerateSelected take the selection by reference and change
    // it in place.
    Paths m_selected{"a", "b", "x", "y"};
    const Paths m_visible{"a", "b", "c"};
};

TEST_F(QueueSelectionWithHiddenTasks, CountsSelectsAndInvertsOnlyVisibleTasks)
{
    // Targets are the intersection of selected and visible: {a,b,x,y} ∩ {a,b,c} gives {a,b}.
    EXPECT_EQ(QueueSelection::targets(m_selected, m_visible), (Paths{"a", "b"}));
    // Select all adds every visible path to the selection and keeps the hidden x and y, giving the
    // union.
    EXPECT_EQ(QueueSelection::selectAll(m_selected, m_visible), (Paths{"a", "b", "c", "x", "y"}));
    // Invert flips only visible paths: a and b drop out, c comes in, and hidden x and y stay
    // untouched.
    EXPECT_EQ(QueueSelection::invert(m_selected, m_visible), (Paths{"c", "x", "y"}));
    // A selection made only of hidden paths has no targets at all.
    EXPECT_TRUE(QueueSelection::targets({"x"}, m_visible).isEmpty());
}

TEST_F(QueueSelectionWithHiddenTasks, ExcludeRemovesTargetsThenDeselectsThem)
{
    Paths removed;
    Paths selectedDuringCall;
    // The lambda captures by reference so it can record both its argument and the fixture's
    // selection at the moment it runs.
    QueueSelection::excludeSelected(m_selected, m_visible, [&](const Paths &paths) {
        removed = paths;
        selectedDuringCall = m_selected;
    });
    EXPECT_EQ(removed, (Paths{"a", "b"}));
    // During the call the selection is still complete, so the removal happens before the targets
    // are deselected.
    EXPECT_EQ(selectedDuringCall, (Paths{"a", "b", "x", "y"}));
    EXPECT_EQ(m_selected, (Paths{"x", "y"}));
}

TEST_F(QueueSelectionWithHiddenTasks, RegenerateDeselectsTargetsThenRegeneratesThem)
{
    Paths regenerated;
    Paths selectedDuringCall;
    QueueSelection::regenerateSelected(m_selected, m_visible, [&](const Paths &paths) {
        regenerated = paths;
        selectedDuringCall = m_selected;
    });
    EXPECT_EQ(regenerated, (Paths{"a", "b"}));
    // Here the order is reversed: a and b are already deselected when the regenerate callback
    // runs.
    EXPECT_EQ(selectedDuringCall, (Paths{"x", "y"}));
    EXPECT_EQ(m_selected, (Paths{"x", "y"}));
}

TEST_F(QueueSelectionWithHiddenTasks, ActionsWithoutVisibleTargetsCallNothing)
{
    Paths selected{"x"};
    int calls = 0;
    QueueSelection::excludeSelected(selected, m_visible, [&](const Paths &) { ++calls; });
    QueueSelection::regenerateSelected(selected, m_visible, [&](const Paths &) { ++calls; });
    // With no visible targets neither action calls its callback, and the hidden selection is left
    // as it was.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(selected, Paths{"x"});
}

TEST_F(QueueSelectionWithHiddenTasks, LeavingSelectionModeEmptiesHiddenAndVisibleAlike)
{
    // False clears every path, hidden ones included; true returns the selection unchanged.
    EXPECT_TRUE(QueueSelection::afterModeChange(m_selected, false).isEmpty());
    EXPECT_EQ(QueueSelection::afterModeChange(m_selected, true), m_selected);
}

TEST(QueueSelection, RootSelectAllFlipsOnlyThatRoot)
{
    const QStringList root{"/r/1.png", "/r/2.png"};
    const Paths partly{"/r/1.png", "/other/3.png"};
    // Only one of the root's two images is selected, so the root does not count as fully selected.
    EXPECT_FALSE(QueueSelection::rootAllSelected(root, partly));
    // A root that is not fully selected gains all its images, and paths under other roots are
    // kept.
    const Paths all = QueueSelection::toggleRoot(partly, root);
    EXPECT_EQ(all, (Paths{"/r/1.png", "/r/2.png", "/other/3.png"}));
    EXPECT_TRUE(QueueSelection::rootAllSelected(root, all));
    // Toggling a fully selected root removes only that root's paths.
    EXPECT_EQ(QueueSelection::toggleRoot(all, root), Paths{"/other/3.png"});
    // An empty root never reads as fully selected, even though it has no unselected image.
    EXPECT_FALSE(QueueSelection::rootAllSelected({}, all));
}

TEST(QueueSelection, ToggleInsertsOrRemovesOnePath)
{
    EXPECT_EQ(QueueSelection::toggled({"a"}, "b"), (Paths{"a", "b"}));
    // Toggling a path that is already present removes it; toggling an absent path adds it.
    EXPECT_EQ(QueueSelection::toggled({"a", "b"}, "b"), Paths{"a"});
}
