#include <gtest/gtest.h>

#include <string_view>

#include <QAccessible>
#include <QQuickItem>

#include "app/MainWindowFixture.h"
#include "design/Theme.h"
#include "support/views/AccessibleState.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// Every screen of the window, every control on it pressed by mouse and by keyboard: each does its
// work without a QML warning or error, and what it opens can be put away again. What leaves the
// app (pickers, the browser, the file manager) reaches the fixture's recording desktop. A screen
// reader is told the state the user sees of every control shown and every control pressed: it
// reads as enabled exactly when it can be pressed, reads what the control shows and no hidden part,
// and no two controls of a screen alike read the same name. Every dialog, in-window or a pop-up
// (a sheet, the quit confirmation), reads as a dialog named by its title and opens with the focus
// on its default button or first control, and one a key press opened gives the focus back to that
// control.
class EveryControlTest : public test::MainWindowTest
{
protected:
    void SetUp() override { AppRoot::connectEvents(events, root(), *qGuiApp); }

    // The appearance light, dark, then system, and the language to Japanese and back, changed live
    // on the screen shown, each change drawn before the next: with the settings page's own menus
    // where the user can reach them, elsewhere as those menus store them.
    void switchAppearanceAndLanguage(const test::ScreenTour &tour)
    {
        auto *menu = qobject_cast<QQuickItem *>(view.findObject(QStringLiteral("appearanceMenu")));
        const bool settings = menu && tour.reachableControls().contains(menu);
        m_switchedWithMenus += settings ? 1 : 0;
        for (const char *mode : {"light", "dark", "system"}) {
            if (settings)
                test::chooseInSettings(view, QStringLiteral("appearanceMenu"), "appearanceChoices", QString::fromLatin1(mode));
            else
                m_preferences.setString(Theme::appearanceModeKey, QString::fromLatin1(mode));
            view.settle();
            EXPECT_EQ(m_theme.isDark(), mode == std::string_view("dark")) << mode;
        }
        for (const char *language : {"ja", "en"}) {
            if (settings)
                test::chooseInSettings(view, QStringLiteral("languageMenu"), "languageChoices", QString::fromLatin1(language));
            else
                m_l.setSelected(QString::fromLatin1(language));
            view.settle();
            EXPECT_EQ(m_l.selected(), QString::fromLatin1(language));
        }
    }

    static void expectReadAsShown(QQuickItem *control)
    {
        EXPECT_EQ(test::accessibleMismatch(control).toStdString(), "") << test::ScreenTour::describe(control).toStdString();
        EXPECT_EQ(test::accessibleContentMismatch(control).toStdString(), "") << test::ScreenTour::describe(control).toStdString();
    }

    // The dialogs on screen, in-window dialogs and pop-ups (the sheets, the quit confirmation)
    // alike, read as dialogs with a name; the topmost holds the focus on one of its controls.
    static void expectDialogsRead(const test::ScreenTour &tour)
    {
        const QList<QPointer<QObject>> layers = tour.openLayers();
        for (const QPointer<QObject> &layer : layers) {
            if (layer) {
                EXPECT_EQ(test::dialogMismatch(tour.layerItem(layer)).toStdString(), "") << layer->objectName().toStdString();
            }
        }
        if (!layers.isEmpty() && layers.last()) {
            EXPECT_EQ(test::dialogFocusMismatch(tour.layerItem(layers.last())).toStdString(), "") << layers.last()->objectName().toStdString();
        }
    }

    int m_switchedWithMenus = 0;
    test::AccessibilityOn m_accessibility;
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
    ASSERT_TRUE(QAccessible::isActive());
    tour.checkBeforeEachPress(expectReadAsShown);
    tour.visit([&](const test::ScreenStop &stop) {
        expectDialogsRead(tour);
        switchAppearanceAndLanguage(tour);
        for (const QString &warning : view.takeWarnings())
            ADD_FAILURE() << "switching the appearance and the language warned: " << warning.toStdString();
        // Greyed-out controls too: they are shown but never pressed.
        const QList<QQuickItem *> shown = tour.shownControls();
        for (QQuickItem *control : shown)
            expectReadAsShown(control);
        EXPECT_EQ(test::sharedAccessibleNames(shown).join(QStringLiteral("; ")).toStdString(), "");
        const QStringList pressed = tour.pressEverything(stop.show, skip);
        EXPECT_FALSE(pressed.isEmpty()) << "nothing to press on " << stop.name.toStdString();
    });
    EXPECT_GT(m_switchedWithMenus, 0) << "the settings page's menus never switched the appearance";
    // What leaves the app reached the recording desktops: the folder panel and the file manager.
    EXPECT_FALSE(m_engineServices.desktop.outputPanelStarts.isEmpty());
    EXPECT_FALSE(m_desktop.calls.isEmpty());
}

} // namespace
} // namespace lumerant
