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

namespace {

// Entries of the given heights laid out from `top` down, two apart, as the queue's lists lay them.
QList<QueueListKeys::Extent> laidOut(qreal top, const QList<qreal> &heights)
{
    QList<QueueListKeys::Extent> extents;
    for (const qreal height : heights) {
        extents.append({top, height});
        top += height + 2;
    }
    return extents;
}

// A folder's header (32 high) and the rows after it (63 high), as the list lays them below the
// first folder: the header at 684.
const QList<QueueListKeys::Extent> folder = laidOut(684, {32, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63});

} // namespace

// A page in a list of headers and rows is the entries the view shows whole, less one: a header at
// the top is one more entry shown, not a smaller measure of every entry. The queue panel's list is
// 488 high in a window of the smallest size (980 x 680) and 571 in one of the ideal size (1180 x 763).
TEST(QueueListKeys, APageOfEntriesIsWhatTheViewShowsWholeLessOne)
{
    const struct
    {
        const char *name;
        QList<QueueListKeys::Extent> laidOut;
        qreal top;
        qreal height;
        int expected;
    } cases[] = {
        {"a header at the top, smallest window", folder, 681, 488, 6},
        {"a row at the top, smallest window", folder, 716, 488, 6},
        {"a header at the top, ideal window", folder, 681, 571, 8},
        {"a row at the top, ideal window", folder, 716, 571, 7},
        {"rows alone", laidOut(0, {63, 63, 63, 63, 63, 63, 63, 63, 63}), 0, 488, 6},
        {"entries cut at either edge do not count", folder, 700, 488, 6},
        {"an entry ending half a pixel past the edge counts", laidOut(0, {63, 63, 63}), 0, 192.6, 2},
        {"in the order the list keeps them", {{782, 63}, {684, 32}, {717, 63}, {1500, 63}}, 681, 488, 2},
        {"nothing laid out yet", {}, 0, 488, 1},
        {"entries not sized yet", laidOut(0, {0, 0, 0}), 0, 488, 1},
        {"an entry taller than the view", laidOut(0, {600}), 0, 488, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QueueListKeys::pageEntries(c.laidOut, c.top, c.top + c.height), c.expected) << c.name;
}

TEST(QueueListKeys, TabEntersAtTheCurrentRowElseTheFirst)
{
    EXPECT_EQ(QueueListKeys::entry(7, 10), 7);
    EXPECT_EQ(QueueListKeys::entry(-1, 10), 0);
    EXPECT_EQ(QueueListKeys::entry(12, 10), 0);
}
