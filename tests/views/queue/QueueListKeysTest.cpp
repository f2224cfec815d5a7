#include <gtest/gtest.h>

#include <Qt>

#include "views/queue/QueueListKeys.h"

using namespace lumerant;

namespace {

struct StepCase
{
    const char *name;
    int current;
    int count;
    int key;
    int modifiers;
    int columns;
    int expected;
};

} // namespace

// A list is one column; a page is four rows here. Ends hold; a grid's arrows go by its columns and
// its page keys stay in their column; without a current row, or with a modifier held (Shift+Tab,
// Ctrl+Home for others), the key is not the list's.
TEST(QueueListKeys, KeysMoveTheCurrentRowWithinTheView)
{
    const StepCase cases[] = {
        {"downOne", 3, 10, Qt::Key_Down, 0, 1, 4},
        {"upOne", 3, 10, Qt::Key_Up, 0, 1, 2},
        {"downAtLast", 9, 10, Qt::Key_Down, 0, 1, 9},
        {"upAtFirst", 0, 10, Qt::Key_Up, 0, 1, 0},
        {"homeFromMiddle", 6, 10, Qt::Key_Home, 0, 1, 0},
        {"endFromFirst", 0, 10, Qt::Key_End, 0, 1, 9},
        {"pageDown", 2, 10, Qt::Key_PageDown, 0, 1, 6},
        {"pageDownClamps", 8, 10, Qt::Key_PageDown, 0, 1, 9},
        {"pageUpClamps", 2, 10, Qt::Key_PageUp, 0, 1, 0},
        {"sidewaysInAList", 3, 10, Qt::Key_Right, 0, 1, -1},
        {"otherKey", 3, 10, Qt::Key_Return, 0, 1, -1},
        {"withShift", 3, 10, Qt::Key_Down, Qt::ShiftModifier, 1, -1},
        {"withControl", 3, 10, Qt::Key_Home, Qt::ControlModifier, 1, -1},
        {"noCurrent", -1, 10, Qt::Key_Down, 0, 1, -1},
        {"currentGone", 10, 10, Qt::Key_Up, 0, 1, -1},
        {"emptyList", 0, 0, Qt::Key_End, 0, 1, -1},
        {"gridDown", 1, 5, Qt::Key_Down, 0, 2, 3},
        {"gridDownPastPartialRow", 3, 5, Qt::Key_Down, 0, 2, 3},
        {"gridRightWraps", 1, 5, Qt::Key_Right, 0, 2, 2},
        {"gridLeftAtFirst", 0, 5, Qt::Key_Left, 0, 2, 0},
        {"gridPageDownKeepsColumn", 1, 30, Qt::Key_PageDown, 0, 3, 13},
        {"gridPageDownToColumnsLast", 20, 30, Qt::Key_PageDown, 0, 3, 29},
        {"gridPageDownShortColumn", 23, 26, Qt::Key_PageDown, 0, 3, 23},
        {"gridPageUpToColumnsFirst", 8, 30, Qt::Key_PageUp, 0, 3, 2},
    };
    for (const StepCase &c : cases)
        EXPECT_EQ(QueueListKeys::step(c.current, c.count, c.key, c.modifiers, c.columns, 4), c.expected) << c.name;
}

TEST(QueueListKeys, APageIsTheWholeRowsShownLessOneAndAtLeastOne)
{
    EXPECT_EQ(QueueListKeys::pageRows(600, 60), 9);
    EXPECT_EQ(QueueListKeys::pageRows(599, 60), 8);
    EXPECT_EQ(QueueListKeys::pageRows(90, 60), 1);
    EXPECT_EQ(QueueListKeys::pageRows(600, 0), 1) << "a row not laid out yet";
    EXPECT_EQ(QueueListKeys::pageRows(0, 60), 1);
}

TEST(QueueListKeys, TabEntersAtTheCurrentRowElseTheFirst)
{
    EXPECT_EQ(QueueListKeys::entry(7, 10), 7);
    EXPECT_EQ(QueueListKeys::entry(-1, 10), 0);
    EXPECT_EQ(QueueListKeys::entry(12, 10), 0);
}
