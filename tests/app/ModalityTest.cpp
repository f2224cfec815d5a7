/*
 * Checks in the main window that an open dialog or preview sheet takes pointer, hover, Tab and
 * arrow keys from what lies behind it, and that the sidebar and the provider menu work by keyboard
 * alone. Before each test body, the fixture wires the application's events to the root. Each test
 * fills or loads the root, routes to a page and settles the view. It then acts through the view's
 * click, hover and key helpers and reads back the routed page, the focused item's object name or a
 * text.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/MainWindowFixture.h"
#include "support/TestImages.h"
#include "views/queue/QueueTestSupport.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// What lies behind a dialog or sheet of the main window, and the window used by keyboard alone.
class ModalityTest : public test::MainWindowTest
{
protected:
    void SetUp() override { AppRoot::connectEvents(events, root(), *qGuiApp); }

    // Null when nothing holds focus; the tests call objectName() on it without checking.
    QQuickItem *focused() const { return view.window()->activeFocusItem(); }

    // Tab until `name` has the focus; false when it never comes.
    bool tabTo(const QString &name)
    {
        const QQuickItem *target = view.find(name);
        // A name that is not found gives a null target and skips the loop. The 200-press cap ends
        // the search when the target is never reached.
        for (int press = 0; press < 200 && target; ++press) {
            // Focus is checked before each press, so a target that already has the keys needs no
            // Tab.
            if (focused() == target)
                return true;
            view.pressKey(Qt::Key_Tab);
        }
        return false;
    }
};

TEST_F(ModalityTest, ASettingsDialogKeepsTheSidebarOutOfReachUntilItIsAnswered)
{
    // The root is filled before load(), so the window opens on that content.
    test::fillRootForTour(*this);
    load();
    root().setPage(QStringLiteral("settings"));
    view.settle();
    // The page object is reached through the "page" property, and requestClearHistory is called by
    // name through the meta-object system; the assertion below shows that it brings up the dialog
    // card.
    QObject *settings = view.findObject(QStringLiteral("settingsPage"))->property("page").value<QObject *>();
    QMetaObject::invokeMethod(settings, "requestClearHistory");
    view.settle();
    ASSERT_TRUE(view.isVisible(QStringLiteral("inWindowDialogCard")));

    view.hover(QStringLiteral("sidebarRow_presets"));
    // Hover must not reach the row beneath the dialog.
    EXPECT_FALSE(view.property(QStringLiteral("sidebarRow_presets"), "hovered").toBool());
    view.click(QStringLiteral("sidebarRow_presets"));
    view.click(QStringLiteral("providerMenuButton"));
    EXPECT_EQ(root().routedPage(), QStringLiteral("settings")) << "the sidebar takes no click under the dialog";
    EXPECT_FALSE(root().isProviderMenuPresented());
    // Three Tabs from the dialog's initial focus land on its secondary button, not on the sidebar.
    view.pressKey(Qt::Key_Tab);
    view.pressKey(Qt::Key_Tab);
    view.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("inWindowDialogSecondary")) << "Tab stays in the dialog";
    EXPECT_TRUE(view.isVisible(QStringLiteral("inWindowDialogCard")));

    // Escape answers the dialog, so the same click that failed before now routes to presets.
    view.pressKey(Qt::Key_Escape);
    view.click(QStringLiteral("sidebarRow_presets"));
    EXPECT_EQ(root().routedPage(), QStringLiteral("presets")) << "answered, the sidebar works again";
}

TEST_F(ModalityTest, ThePreviewOpenedFromTheGalleryTakesTheArrowsFromTheQueueBehindIt)
{
    test::fillRootForTour(*this);
    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    QList<QUrl> more;
    // Two more images are written and queued beside what the fill already put there.
    for (const char *name : {"second.png", "third.png"}) {
        const QString path = m_folder.filePath(QStringLiteral("images/") + QLatin1String(name));
        test::writeFile(path, test::encodedImage(QSize(24, 32)));
        more.append(QUrl::fromLocalFile(path));
    }
    faceSwap.loadItems(more);
    // Loading scans the items, so the window loads only after scanning stops.
    ASSERT_TRUE(QTest::qWaitFor([&faceSwap] { return !faceSwap.isScanning(); }));
    load();
    root().setPage(QStringLiteral("faceSwap"));
    view.settle();
    const QString second = more.at(0).toLocalFile();
    faceSwap.selectSource(more.at(0));
    view.click(QStringLiteral("queueGalleryButton"));
    // A card's object name is "cardImage:" followed by the image's local path.
    view.click(QStringLiteral("cardImage:") + second);
    ASSERT_TRUE(view.property(QStringLiteral("galleryPreviewSheet"), "opened").toBool());
    const QString sheetTask = QStringLiteral("galleryPreviewSheet.taskName");
    ASSERT_EQ(view.text(sheetTask), QStringLiteral("second.png"));
    // The counter is kept to show that Down moves it and Up brings it back.
    const QString counter = view.text(QStringLiteral("galleryPreviewSheet.taskCounter"));

    // Down moves the sheet off the second image and Up returns to it, so the queue behind never
    // took the keys.
    view.pressKey(Qt::Key_Down);
    EXPECT_NE(view.text(sheetTask), QStringLiteral("second.png")) << "the sheet on top took the arrow";
    EXPECT_NE(view.text(QStringLiteral("galleryPreviewSheet.taskCounter")), counter);
    view.pressKey(Qt::Key_Up);
    EXPECT_EQ(view.text(sheetTask), QStringLiteral("second.png"));
    EXPECT_EQ(view.text(QStringLiteral("galleryPreviewSheet.taskCounter")), counter);
}

TEST_F(ModalityTest, TheSidebarAndTheProviderMenuWorkByKeyboardAlone)
{
    load();
    ASSERT_TRUE(tabTo(QStringLiteral("sidebarRow_history")));
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(root().routedPage(), QStringLiteral("history"));
    view.pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("sidebarRow_settings")) << "Tab carries on from the chosen row";

    ASSERT_TRUE(tabTo(QStringLiteral("providerMenuButton")));
    view.pressKey(Qt::Key_Space);
    ASSERT_TRUE(view.property(QStringLiteral("providerPopover"), "opened").toBool());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("providerRow_openai")) << "it opens on the provider in force";
    view.pressKey(Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("modelRow_automatic")) << "the provider's models follow it";
    // End goes to the last row of the popover, whichever list it belongs to.
    view.pressKey(Qt::Key_End);
    const QString last = focused()->objectName();
    EXPECT_TRUE(last.startsWith(QLatin1String("providerRow_")) || last.startsWith(QLatin1String("modelRow_"))) << last.toStdString();
    view.pressKey(Qt::Key_Home);
    // Home then Down focuses a row, and Return chooses it and closes the menu.
    view.pressKey(Qt::Key_Down);
    view.pressKey(Qt::Key_Return);
    EXPECT_FALSE(root().isProviderMenuPresented());
    // Choosing a row stores a provider or a model key, so at least one of them differs from
    // "<absent>".
    const bool chosen = stored(RootViewModel::providerKey) != QLatin1String("<absent>") || stored(RootViewModel::modelKey) != QLatin1String("<absent>");
    EXPECT_TRUE(chosen) << "Return chose the focused row";
}

} // namespace
} // namespace lumerant
