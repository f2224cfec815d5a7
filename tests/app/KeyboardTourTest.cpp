#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "app/MainWindowFixture.h"
#include "support/views/KeyboardChecks.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// The buttons and fields of a screen that a user sees now, unscrolled: where the focus can be
// looked at without moving the screen.
QList<QQuickItem *> shownKeyControls(const QList<QQuickItem *> &controls)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *control : controls) {
        const bool takesKeys = control->inherits("QQuickAbstractButton") || control->inherits("QQuickTextInput")
            || control->inherits("QQuickTextEdit") || control->inherits("QQuickComboBox");
        if (!takesKeys || !control->activeFocusOnTab())
            continue;
        const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        bool cut = !QRectF(QPointF(0, 0), control->window()->size()).contains(centre);
        for (const QQuickItem *step = control; step && !cut; step = step->parentItem())
            cut = step->clip() && !QRectF(QPointF(0, 0), step->size()).contains(step->mapFromScene(centre));
        if (!cut)
            shown.append(control);
    }
    return shown;
}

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

class KeyboardFocusTourTest : public KeyboardTourTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(KeyboardFocusTourTest, KeyboardFocusOnEveryControlOfEveryScreenIsDrawn)
{
    tourIn(GetParam(), [this](test::ScreenTour &tour, const test::ScreenStop &) {
        for (QQuickItem *control : shownKeyControls(tour.reachableControls())) {
            const QString problem = test::keyboardFocusProblem(view, control);
            EXPECT_TRUE(problem.isEmpty()) << test::ScreenTour::describe(control).toStdString() << ": " << problem.toStdString();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Appearances, KeyboardFocusTourTest, ::testing::Values("light", "dark"));

} // namespace
} // namespace lumerant
