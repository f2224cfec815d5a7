#include <gtest/gtest.h>

#include <string>

#include <QQuickItem>
#include <QQuickWindow>

#include "app/MainWindowFixture.h"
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

INSTANTIATE_TEST_SUITE_P(Appearances, KeyboardFocusTourTest, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char *> &appearance) { return std::string(appearance.param); });

} // namespace
} // namespace lumerant
