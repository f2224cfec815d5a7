#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "app/ApplicationEvents.h"
#include "app/CommandMenu.h"
#include "app/LumerantApp.h"
#include "app/WindowGeometry.h"
#include "base/Preferences.h"

namespace lumerant {
namespace {

TEST(WindowGeometry, RestoresOnlyAFrameThatHoldsTheMinimumContent)
{
    const struct
    {
        std::optional<QSize> remembered;
        QSize expected;
    } rows[] = {
        {std::nullopt, {1180, 763}},
        {QSize(979, 900), {1180, 763}},
        {QSize(1400, 679), {1180, 763}},
        {QSize(980, 680), {980, 680}},
        {QSize(1600, 1000), {1600, 1000}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WindowGeometry::restoredContentSize(row.remembered), row.expected);

    EXPECT_EQ(WindowGeometry::decodeFrame(QStringLiteral("-5 10 1200 800")), QRect(-5, 10, 1200, 800));
    for (const char *bad : {"", "1 2 3", "1 2 3 4 5", "a 2 3 4", "1 2 0 4", "1 2 3 -4"})
        EXPECT_FALSE(WindowGeometry::decodeFrame(QString::fromLatin1(bad))) << bad;
}

TEST(WindowGeometry, AWindowQuitMaximisedComesBackMaximisedWithItsNormalFrame)
{
    QTemporaryDir folder;
    Preferences preferences(QStringLiteral("window-test"), folder.path());
    const QRect normal(10, 20, 1200, 800);
    const QRect screen(0, 0, 1920, 1080);
    const struct
    {
        const char *name;
        Qt::WindowStates states;
        QRect frame;
        bool maximized;
        QRect remembered;
    } rows[] = {
        {"normal", Qt::WindowNoState, normal, false, normal},
        {"maximised", Qt::WindowMaximized, screen, true, normal},
        {"minimised keeps what was there", Qt::WindowMinimized, QRect(0, 0, 1, 1), true, normal},
        {"full screen", Qt::WindowFullScreen, screen, true, normal},
        {"normal again", Qt::WindowNoState, QRect(5, 5, 1000, 700), false, QRect(5, 5, 1000, 700)},
    };
    EXPECT_FALSE(WindowGeometry::restoresMaximized(preferences));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        WindowGeometry::rememberWindow(preferences, row.states, row.frame);
        EXPECT_EQ(WindowGeometry::restoresMaximized(preferences), row.maximized);
        EXPECT_EQ(WindowGeometry::rememberedFrame(preferences), row.remembered);
    }
}

// A second copy's hand-over (the browser's sign-in answer) raises the window as the user left
// it: out of the dock, and still maximised or full screen.
TEST(WindowGeometry, AHandOverRaisesTheWindowInTheStateItWasLeftIn)
{
    const struct
    {
        const char *name;
        Qt::WindowStates left;
        Qt::WindowStates raised;
    } rows[] = {
        {"normal", Qt::WindowNoState, Qt::WindowNoState},
        {"normal, in the dock", Qt::WindowMinimized, Qt::WindowNoState},
        {"maximised", Qt::WindowMaximized, Qt::WindowMaximized},
        {"maximised, in the dock", Qt::WindowMaximized | Qt::WindowMinimized, Qt::WindowMaximized},
        {"full screen, in the dock", Qt::WindowFullScreen | Qt::WindowMinimized, Qt::WindowFullScreen},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QWindow window;
        window.resize(1180, 763);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setWindowStates(row.left);
        LumerantApp::raiseWindow(window, QString());
        EXPECT_EQ(window.windowStates(), row.raised);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST(CommandMenu, EachEntryPostsItsNotificationAndObject)
{
    ApplicationEvents events;
    CommandMenu menu(events);
    QSignalSpy pages(&events, &ApplicationEvents::selectPage);
    QSignalSpy actions(&events, &ApplicationEvents::quickAction);

    const struct
    {
        const char *shortcut;
        const char *page;
        const char *action;
    } rows[] = {
        {"Ctrl+1", "promptOnly", nullptr}, {"Ctrl+2", "faceSwap", nullptr}, {"Ctrl+3", "productModel", nullptr},
        {nullptr, nullptr, nullptr},       {"Ctrl+4", "presets", nullptr},  {"Ctrl+5", "history", nullptr},
        {"Ctrl+6", "settings", nullptr},   {nullptr, nullptr, nullptr},     {"Ctrl+Shift+S", nullptr, "chooseOutput"},
        {"Ctrl+Shift+O", nullptr, "revealOutput"}, {"Ctrl+Alt+R", nullptr, "restoreTask"},
    };
    ASSERT_EQ(CommandMenu::entries().size(), std::size(rows));
    for (int index = 0; index < int(std::size(rows)); ++index) {
        const auto &row = rows[index];
        const CommandEntry &entry = CommandMenu::entries().at(index);
        EXPECT_EQ(entry.divider, row.shortcut == nullptr) << index;
        pages.clear();
        actions.clear();
        menu.trigger(index);
        if (row.page) {
            EXPECT_EQ(entry.shortcut, QKeySequence(QString::fromLatin1(row.shortcut)));
            ASSERT_EQ(pages.size(), 1) << index;
            EXPECT_EQ(pages.at(0).at(0).toString(), QString::fromLatin1(row.page));
        } else if (row.action) {
            EXPECT_EQ(entry.shortcut, QKeySequence(QString::fromLatin1(row.shortcut)));
            ASSERT_EQ(actions.size(), 1) << index;
            EXPECT_EQ(actions.at(0).at(0).toString(), QString::fromLatin1(row.action));
        } else {
            EXPECT_TRUE(pages.isEmpty() && actions.isEmpty()) << "a divider posts nothing";
        }
    }
    pages.clear();
    actions.clear();
    menu.trigger(-1);
    menu.trigger(int(std::size(rows)));
    EXPECT_TRUE(pages.isEmpty() && actions.isEmpty());
    for (const CommandEntry &entry : CommandMenu::entries()) {
        EXPECT_NE(entry.shortcut, QKeySequence(QStringLiteral("Ctrl+N")));
        EXPECT_NE(entry.shortcut, QKeySequence(QStringLiteral("Ctrl+7")));
        EXPECT_NE(entry.object, QStringLiteral("recharge"));
    }
}

} // namespace
} // namespace lumerant
