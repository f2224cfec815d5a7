#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/MainWindowFixture.h"
#include "design/KeyboardFocus.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// The window's menus, popovers and alerts as users meet them, on the private display: each opens
// where it is seen, is put away by Escape, and leaves the keys on a control when it goes.
class PopupsOnDisplay : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        AppRoot::connectEvents(events, root(), *qGuiApp);
        test::fillRootForTour(*this);
    }

    void show(const char *page, QSize size, const char *appearance = "light")
    {
        load(QStringLiteral("en"), QString::fromLatin1(appearance));
        view.resizeWindow(size);
        root().setPage(QString::fromLatin1(page));
        view.settle();
    }

    // The control reached by Tab from the one before it, as a user walks there: the page scrolls it
    // into view as it takes the keys.
    void tabTo(const QString &name)
    {
        QQuickItem *control = view.find(name);
        ASSERT_NE(control, nullptr);
        control->nextItemInFocusChain(false)->forceActiveFocus(Qt::TabFocusReason);
        view.pressKey(Qt::Key_Tab);
        ASSERT_TRUE(control->hasActiveFocus()) << name.toStdString();
    }

    QList<QObject *> openPopups() const
    {
        QList<QObject *> objects = view.window()->findChildren<QObject *>();
        objects += view.window()->contentItem()->findChildren<QObject *>();
        QList<QObject *> open;
        for (QObject *object : std::as_const(objects)) {
            if (object->inherits("QQuickPopup") && !object->inherits("QQuickToolTip") && object->property("opened").toBool()
                && !open.contains(object))
                open.append(object);
        }
        return open;
    }

    QQuickItem *focused() const { return view.window()->activeFocusItem(); }

    // The keys are on a control the user sees, with the ring around it.
    void expectKeysOnAControl(const std::string &where) const
    {
        const QQuickItem *control = focused();
        ASSERT_NE(control, nullptr) << where;
        EXPECT_TRUE(control->isVisible() && control->activeFocusOnTab()) << where << ": " << control->metaObject()->className();
        const auto *ring = view.window()->findChild<KeyboardFocus *>();
        ASSERT_NE(ring, nullptr);
        EXPECT_NE(ring->target(), nullptr) << where << ": no ring";
    }
};

struct MenuCase
{
    const char *name;
    const char *page;
    const char *opener;
};

struct WindowCase
{
    const char *name;
    QSize size;
    const char *appearance;
};

void PrintTo(const MenuCase &row, std::ostream *out)
{
    *out << row.name;
}

void PrintTo(const WindowCase &row, std::ostream *out)
{
    *out << row.name;
}

class MenusOnDisplay : public PopupsOnDisplay, public ::testing::WithParamInterface<std::tuple<MenuCase, WindowCase>>
{
};

// Opened by keyboard from a control the page has just scrolled to its edge, every menu shows whole
// inside the window, and Escape puts it away with the keys back on its button.
TEST_P(MenusOnDisplay, OpenWholeInsideTheWindowAndCloseByEscape)
{
    const auto &[menu, window] = GetParam();
    show(menu.page, window.size, window.appearance);
    const QString opener = QString::fromLatin1(menu.opener);
    tabTo(opener);
    view.pressKey(Qt::Key_Space);
    const QList<QObject *> open = openPopups();
    ASSERT_EQ(open.size(), 1) << "the menu did not open";
    // Its rows whole: Qt Quick cuts the frame of a pop-up that runs past the window's edge, and
    // leaves its rows running on past it.
    const auto *rows = open.first()->property("contentItem").value<QQuickItem *>();
    ASSERT_NE(rows, nullptr);
    const QRectF shown = rows->mapRectToScene(QRectF(0, 0, rows->width(), std::max(rows->height(), rows->implicitHeight())));
    const QRectF inside(0, 0, view.window()->width(), view.window()->height());
    EXPECT_TRUE(inside.contains(shown)) << "shown at " << shown.x() << ", " << shown.y() << ", " << shown.width() << " × "
                                        << shown.height();
    view.savePng(QStringLiteral("menu-%1-%2").arg(opener, QString::fromLatin1(window.name)));

    view.pressKey(Qt::Key_Escape);
    EXPECT_TRUE(openPopups().isEmpty()) << "Escape left it open";
    EXPECT_TRUE(view.find(opener)->hasActiveFocus()) << "the keys did not return to its button";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenusOnDisplay,
    ::testing::Combine(::testing::Values(MenuCase{"quality", "settings", "qualityMenu"}, MenuCase{"format", "settings", "formatMenu"},
                                         MenuCase{"provider", "settings", "providerMenu"},
                                         MenuCase{"appearance", "settings", "appearanceMenu"},
                                         MenuCase{"ratio", "promptOnly", "aspectRatioMenuButton"},
                                         MenuCase{"count", "promptOnly", "countControl"},
                                         MenuCase{"mode", "faceSwap", "modeControl"},
                                         MenuCase{"ideas", "promptOnly", "sourcePromptRecommendationMenu"},
                                         MenuCase{"statusProvider", "promptOnly", "providerMenuButton"},
                                         MenuCase{"historySort", "history", "historySortMenu"},
                                         MenuCase{"queuePresentation", "productModel", "queueViewMenu"}),
                       ::testing::Values(WindowCase{"default", QSize(1180, 763), "light"},
                                         WindowCase{"small", QSize(1024, 700), "dark"})),
    [](const ::testing::TestParamInfo<std::tuple<MenuCase, WindowCase>> &row) {
        return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
    });

struct PageChangeCase
{
    const char *name;
    const char *page;
    const char *opener;
    int pageKey;
};

void PrintTo(const PageChangeCase &row, std::ostream *out)
{
    *out << row.name;
}

class PageChangeOnDisplay : public PopupsOnDisplay, public ::testing::WithParamInterface<PageChangeCase>
{
};

// A page shortcut with a menu or popover open puts it away and leaves the keys on a control of the
// window, as it does with none open; Tab then goes on from there.
TEST_P(PageChangeOnDisplay, ClosesThePopupAndLandsTheKeys)
{
    const PageChangeCase &change = GetParam();
    show(change.page, QSize(1180, 763));
    tabTo(QString::fromLatin1(change.opener));
    view.pressKey(Qt::Key_Space);
    ASSERT_EQ(openPopups().size(), 1) << "the pop-up did not open";
    const QString before = root().routedPage();

    view.pressKey(change.pageKey, Qt::ControlModifier);
    ASSERT_NE(root().routedPage(), before);
    EXPECT_TRUE(openPopups().isEmpty()) << "the pop-up stayed open";
    expectKeysOnAControl("after the page shortcut");
    view.pressKey(Qt::Key_Tab);
    expectKeysOnAControl("after Tab");
}

INSTANTIATE_TEST_SUITE_P(Popups, PageChangeOnDisplay,
                         ::testing::Values(PageChangeCase{"ratio", "promptOnly", "aspectRatioMenuButton", Qt::Key_5},
                                           PageChangeCase{"ideas", "promptOnly", "sourcePromptRecommendationMenu", Qt::Key_5},
                                           PageChangeCase{"statusProvider", "promptOnly", "providerMenuButton", Qt::Key_2},
                                           PageChangeCase{"settingsQuality", "settings", "qualityMenu", Qt::Key_4}),
                         [](const auto &row) { return std::string(row.param.name); });

enum class WindowAction { quitKey, windowClose, chooseOutputKey, revealOutputKey, restoreTaskKey };

struct WindowActionCase
{
    const char *name;
    const char *opener;
    WindowAction action;
};

void PrintTo(const WindowActionCase &row, std::ostream *out)
{
    *out << row.name;
}

class WindowActionOnDisplay : public PopupsOnDisplay, public ::testing::WithParamInterface<WindowActionCase>
{
protected:
    // Runs the action as the user does, and answers what it brings (the quit confirmation by
    // Escape, which stays; a folder panel by cancelling), once `whileShown` has looked at it.
    void run(WindowAction action, const std::function<void()> &whileShown)
    {
        switch (action) {
        case WindowAction::quitKey:
        case WindowAction::windowClose:
            if (action == WindowAction::quitKey)
                view.pressKey(Qt::Key_Q, Qt::ControlModifier);
            else
                view.window()->close();
            view.settle();
            ASSERT_TRUE(quit.isConfirmationVisible());
            whileShown();
            view.pressKey(Qt::Key_Escape);
            ASSERT_FALSE(quit.isConfirmationVisible());
            break;
        case WindowAction::chooseOutputKey:
            view.pressKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            whileShown();
            m_engineServices.desktop.answerPanels();
            break;
        case WindowAction::revealOutputKey:
            view.pressKey(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
            whileShown();
            break;
        case WindowAction::restoreTaskKey:
            view.pressKey(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
            whileShown();
            break;
        }
        view.settle();
    }
};

// A window-wide action with a menu or popover open puts it away before what the action brings
// shows (the quit confirmation, the folder panel, the file manager), as a page change does; the
// keys are on a control of the window once that is answered, and Tab goes on from there.
TEST_P(WindowActionOnDisplay, ClosesThePopupFirst)
{
    const WindowActionCase &row = GetParam();
    show("promptOnly", QSize(1180, 763));
    tabTo(QString::fromLatin1(row.opener));
    view.pressKey(Qt::Key_Space);
    const QList<QObject *> open = openPopups();
    ASSERT_EQ(open.size(), 1) << "the pop-up did not open";
    const QPointer<QObject> popup = open.first();

    run(row.action, [&] {
        EXPECT_TRUE(!popup || !popup->property("opened").toBool()) << "the pop-up stayed open beside what the action brought";
        view.savePng(QStringLiteral("window-action-%1").arg(QString::fromLatin1(row.name)));
    });
    EXPECT_TRUE(openPopups().isEmpty());
    expectKeysOnAControl("after the action");
    view.pressKey(Qt::Key_Tab);
    expectKeysOnAControl("after Tab");
}

INSTANTIATE_TEST_SUITE_P(
    Popups, WindowActionOnDisplay,
    ::testing::Values(WindowActionCase{"quitOverRatio", "aspectRatioMenuButton", WindowAction::quitKey},
                      WindowActionCase{"quitOverIdeas", "sourcePromptRecommendationMenu", WindowAction::quitKey},
                      WindowActionCase{"closeOverRatio", "aspectRatioMenuButton", WindowAction::windowClose},
                      WindowActionCase{"closeOverStatusProvider", "providerMenuButton", WindowAction::windowClose},
                      WindowActionCase{"chooseOutputOverRatio", "aspectRatioMenuButton", WindowAction::chooseOutputKey},
                      WindowActionCase{"chooseOutputOverIdeas", "sourcePromptRecommendationMenu", WindowAction::chooseOutputKey},
                      WindowActionCase{"revealOutputOverRatio", "aspectRatioMenuButton", WindowAction::revealOutputKey},
                      WindowActionCase{"restoreTaskOverStatusProvider", "providerMenuButton", WindowAction::restoreTaskKey}),
    [](const auto &row) { return std::string(row.param.name); });

struct AlertCase
{
    const char *name;
    bool failed;
    int key;
};

void PrintTo(const AlertCase &row, std::ostream *out)
{
    *out << row.name;
}

class AlertsOnDisplay : public PopupsOnDisplay, public ::testing::WithParamInterface<AlertCase>
{
};

// The update check's one-button alerts close on Escape as on Return, and the keys go back to
// Check for Updates, which was disabled while it checked.
TEST_P(AlertsOnDisplay, CloseAndGiveTheKeysBackToTheirOpener)
{
    const AlertCase &alert = GetParam();
    if (alert.failed)
        m_updates->latest = DirectReleaseCheckError{.kind = DirectReleaseCheckError::Kind::transport, .message = QStringLiteral("offline")};
    show("settings", QSize(1180, 763));
    const QObject *settings = view.findObject(QStringLiteral("settingsPage"))->property("page").value<QObject *>();
    const auto dialogs = [settings] { return settings->property("dialogs").toList().size(); };
    tabTo(QStringLiteral("checkForUpdatesButton"));
    view.pressKey(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs() == 1; }));
    view.settle();
    const QString expected = m_l.t(QString::fromLatin1(alert.failed ? "updateCheckFailed" : "noPublicRelease"));
    EXPECT_EQ(view.text(QStringLiteral("inWindowDialogTitle")), expected);

    view.pressKey(alert.key);
    EXPECT_EQ(dialogs(), 0) << "the alert stayed open";
    view.settle();
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName().toStdString(), "checkForUpdatesButton");
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertsOnDisplay,
                         ::testing::Values(AlertCase{"noReleaseByEscape", false, Qt::Key_Escape},
                                           AlertCase{"noReleaseByReturn", false, Qt::Key_Return},
                                           AlertCase{"failedByEscape", true, Qt::Key_Escape},
                                           AlertCase{"failedByReturn", true, Qt::Key_Return}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace lumerant
