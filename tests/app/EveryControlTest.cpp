#include <gtest/gtest.h>

#include <QQuickItem>

#include "app/MainWindowFixture.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// Every screen of the window, every control on it pressed by mouse and by keyboard: each does its
// work without a QML warning or error, and what it opens can be put away again. What leaves the
// app (pickers, the browser, the file manager) reaches the fixture's recording desktop.
class EveryControlTest : public test::MainWindowTest
{
protected:
    void SetUp() override { AppRoot::connectEvents(events, root(), *qGuiApp); }
};

TEST_F(EveryControlTest, EveryControlDoesSomethingWithoutAWarning)
{
    test::fillRootForTour(*this);
    load();
    test::ScreenTour tour(view);
    test::addRootScreens(tour, *this, view);
    tour.add({QStringLiteral("quit confirmation"), [this] { quit.requestQuit(); }, [this] { quit.answer(false); }});
    // Quitting ends the window under test; the quit path has tests of its own.
    const auto skip = [](const QQuickItem *control) { return control->objectName() == QLatin1String("quitAppButton"); };
    tour.visit([&](const test::ScreenStop &stop) {
        const QStringList pressed = tour.pressEverything(stop.show, skip);
        EXPECT_FALSE(pressed.isEmpty()) << "nothing to press on " << stop.name.toStdString();
    });
}

} // namespace
} // namespace lumerant
