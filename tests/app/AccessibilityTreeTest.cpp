#include <gtest/gtest.h>

#include <QQuickItem>

#include "app/MainWindowFixture.h"
#include "support/views/AccessibleState.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// The window as a screen reader reads it: every control shown on every screen, and in what a
// press on one opens (a menu, a popover), is in the accessibility tree with a name, and reads as
// enabled exactly when it can be pressed.
class AccessibilityTreeTest : public test::MainWindowTest
{
protected:
    void SetUp() override { AppRoot::connectEvents(events, root(), *qGuiApp); }

    void expectReadAsShown(const test::ScreenTour &tour, const QString &where)
    {
        for (QQuickItem *control : tour.shownControls()) {
            EXPECT_EQ(test::accessibleMismatch(control), QString())
                << where.toStdString() << ": " << test::ScreenTour::describe(control).toStdString();
        }
    }

    test::AccessibilityOn accessibility;
};

TEST_F(AccessibilityTreeTest, EveryControlShownIsNamedAndReadsWhetherItCanBePressed)
{
    test::fillRootForTour(*this);
    load();
    test::ScreenTour tour(view);
    test::addRootScreens(tour, *this, view);
    // Quitting ends the window under test.
    const auto skip = [](const QQuickItem *control) { return control->objectName() == QLatin1String("quitAppButton"); };
    tour.visit([&](const test::ScreenStop &stop) {
        expectReadAsShown(tour, stop.name);
        const QList<QPointer<QObject>> before = tour.openLayers();
        for (int index = 0; index < tour.reachableControls().size(); ++index) {
            QQuickItem *control = tour.reachableControls().at(index);
            if (skip(control))
                continue;
            const QString name = test::ScreenTour::describe(control);
            tour.press(control, test::ScreenTour::Press::mouse);
            if (tour.openLayers().size() > before.size())
                expectReadAsShown(tour, stop.name + QStringLiteral(", opened by ") + name);
            tour.putAway(before);
            if (stop.show)
                stop.show();
            view.settle();
        }
    });
}

} // namespace
} // namespace lumerant
