#include <gtest/gtest.h>

#include <string>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/MainWindowFixture.h"
#include "support/TestImages.h"
#include "support/views/KeyboardChecks.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// Every screen of the window used by keyboard alone, as the every-control tour walks them.
class KeyboardTourTest : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        AppRoot::connectEvents(events, root(), *qGuiApp);
        test::fillRootForTour(*this);
    }

    void tourIn(const char *appearance, const std::function<void(test::ScreenTour &, const test::ScreenStop &)> &atStop)
    {
        load(QStringLiteral("en"), QString::fromLatin1(appearance));
        test::ScreenTour tour(view);
        test::addRootScreens(tour, *this, view);
        tour.visit([&](const test::ScreenStop &stop) { atStop(tour, stop); });
    }
};

TEST_F(KeyboardTourTest, TabAndShiftTabGoThroughEveryControlOfEveryScreenInReadingOrder)
{
    tourIn("light", [this](test::ScreenTour &tour, const test::ScreenStop &) {
        const QStringList problems = test::tabOrderProblems(view, tour.reachableControls());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    });
}

// Drawn as users see it, on the private display: the keyboard's focus on every control of every
// screen that Tab stops at, each brought into view first, in one walk per appearance.
class KeyboardFocusTourTest : public KeyboardTourTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(KeyboardFocusTourTest, KeyboardFocusOnEveryControlOfEveryScreenIsDrawn)
{
    tourIn(GetParam(), [this](test::ScreenTour &tour, const test::ScreenStop &) {
        const QStringList problems = test::undrawnFocus(view, tour);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    });
}

// The queue's list at the window's smallest size with three folders of ten images, its keys left
// far down the list, which the list scrolled to: on the display, Tab and Shift+Tab go through the
// page with the list as one stop, the row the keys were left on, and the focus is drawn on each.
class QueueListKeysOnDisplay : public KeyboardTourTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(QueueListKeysOnDisplay, TheScrolledListIsOneTabStopWhereTheKeysWereLeft)
{
    BatchViewModel &engine = this->engine(LumerantWorkflow::productModel);
    QList<QUrl> folders;
    for (const char *name : {"a", "b", "c"}) {
        const QString folder = m_folder.filePath(QStringLiteral("queue/") + QLatin1String(name));
        QDir().mkpath(folder);
        for (int item = 1; item <= 10; ++item)
            test::writeFile(folder + QStringLiteral("/item-%1.png").arg(item, 2, 10, QLatin1Char('0')), test::encodedImage(QSize(24, 32)));
        folders.append(QUrl::fromLocalFile(folder));
    }
    engine.loadItems(folders);
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return !engine.isScanning(); }));
    load(QStringLiteral("en"), QString::fromLatin1(GetParam()));
    view.resizeWindow(QSize(980, 680));
    root().setPage(QStringLiteral("productModel"));
    view.settle();
    QQuickItem *first = view.find("rootArea:" + folders.first().toLocalFile());
    ASSERT_NE(first, nullptr);
    first->forceActiveFocus(Qt::TabFocusReason);
    for (const int key : {Qt::Key_End, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
        view.pressKey(key);
        view.settle();
    }
    const QString keysRow = "rowArea:" + folders.last().toLocalFile() + QStringLiteral("/item-07.png");
    ASSERT_EQ(view.window()->activeFocusItem(), view.find(keysRow));

    test::ScreenTour tour(view);
    EXPECT_EQ(test::tabOrderProblems(view, tour.reachableControls()).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(test::undrawnFocus(view, tour).join(QLatin1Char('\n')).toStdString(), "");
    // Out of the list to the control before it, the list scrolled back to its top by the wheel or
    // the scroll bar, and in again.
    QQuickItem *row = view.find(keysRow);
    row->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    view.settle();
    QQuickItem *list = row;
    while (list && !list->inherits("QQuickListView"))
        list = list->parentItem();
    ASSERT_NE(list, nullptr);
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    view.settle();
    view.pressKey(Qt::Key_Tab);
    view.settle();
    EXPECT_EQ(test::ScreenTour::describe(view.window()->activeFocusItem()), test::ScreenTour::describe(row))
        << "Tab comes into the list where the keys were left";
}

INSTANTIATE_TEST_SUITE_P(Appearances, QueueListKeysOnDisplay, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char *> &appearance) { return std::string(appearance.param); });

INSTANTIATE_TEST_SUITE_P(Appearances, KeyboardFocusTourTest, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char *> &appearance) { return std::string(appearance.param); });

} // namespace
} // namespace lumerant
