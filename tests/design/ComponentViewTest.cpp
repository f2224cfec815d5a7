/*
 * Exercises the design components through a ViewHarness that loads QML, lays it out and drives it
 * with clicks, keys and hovers. The tests cover toolbar densities against window widths, in-window
 * dialogs and the input they take, menu buttons and their rows, thumbnail loading, symbol badges,
 * hover tips and page layouts. Time-dependent parts run on a VirtualClock that the test advances.
 * Dialogs reach it through a ClockStore, and DelayedLoader replaces the image decoder so the test
 * decides when, and in which order, loads finish.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <QAccessible>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "design/ClockStore.h"
#include "design/ComponentStyles.h"
#include "design/InputGrace.h"
#include "design/ImageLoad.h"
#include "design/MenuEntries.h"
#include "design/Theme.h"
#include "localisation/AspectRatioTitles.h"
#include "localisation/Localizer.h"
#include "support/VirtualClock.h"
#include "support/TestEnvironment.h"
#include "DesignTestQml.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

TEST(CreationToolbar, PicksTheSameDensityForAWidthInEveryLanguage)
{
    // Row widths of this toolbar: regular 936, condensed 802, icon-only 686 (identity, separator,
    // two buttons, the placeholder, the divider, the mode slot and three settings), plus padding.
    const QList<std::pair<int, const char *>> widths{
        {1000, "regular"}, {956, "regular"}, {955, "condensed"}, {822, "condensed"},
        {821, "iconOnlyIdentity"}, {500, "iconOnlyIdentity"},
    };
    // Each language gets a fresh view, with the language set before loading, so the thresholds
    // must come out the same whatever the length of each language's text.
    for (const char *language : {"zhHans", "ko", "en", "ja"}) {
        test::ViewHarness view(QSize(1000, 60));
        view.stores().setLanguage(QString::fromLatin1(language));
        view.loadSource(test::designTestQml("ToolbarHost.qml"));
        for (const auto &[width, density] : widths) {
            view.resizeWindow(QSize(width, 60));
            EXPECT_EQ(view.property(QStringLiteral("toolbar"), "density").toString(), QString::fromLatin1(density))
                << language << " at " << width;
            EXPECT_EQ(view.size(QStringLiteral("toolbar")).height(), 48);
            // The laid-out row is as wide as the formula says, so it fits whenever it is chosen.
            if (QByteArray(density) != "iconOnlyIdentity") {
                // Icon-only is left out because it is the fallback for any width, however narrow.
                EXPECT_LE(view.size(QStringLiteral("creationToolbarRow")).width(), width - 20) << language << " at " << width;
            }
            EXPECT_EQ(view.isVisible(QStringLiteral("toolbarTitle")), QByteArray(density) != "iconOnlyIdentity");
            // The nested conditional maps the density's name to the enum, so the identity's width
            // must match the style table's value for that density.
            EXPECT_EQ(view.size(QStringLiteral("toolbarIdentity")).width(),
                      ComponentStyles::toolbarIdentityWidth(QByteArray(density) == "regular" ? ComponentStyles::ToolbarDensity::regular
                                                            : QByteArray(density) == "condensed" ? ComponentStyles::ToolbarDensity::condensed
                                                                                                 : ComponentStyles::ToolbarDensity::iconOnlyIdentity));
        }
        // The ratio slot stays 190 wide in every language.
        EXPECT_EQ(view.size(QStringLiteral("toolbarRatio")).width(), 190);
    }
}

TEST(CreationToolbar, AHiddenSlotTakesNoPlaceAPlaceholderKeepsItsWidth)
{
    test::ViewHarness view(QSize(955, 60));
    view.loadSource(test::designTestQml("ToolbarHost.qml"));
    // At 955 the row is condensed, with a 40-wide placeholder in the input slot.
    EXPECT_EQ(view.size(QStringLiteral("inputSlot")).width(), 40);
    EXPECT_EQ(view.property(QStringLiteral("toolbar"), "density").toString(), QStringLiteral("condensed"));
    // Without the placeholder and its spacing the regular row (936 - 46) fits.
    view.root()->setProperty("inputPolicy", QStringLiteral("hidden"));
    view.settle();
    EXPECT_FALSE(view.isVisible(QStringLiteral("inputSlot")));
    EXPECT_EQ(view.property(QStringLiteral("toolbar"), "density").toString(), QStringLiteral("regular"));
}

class InWindowDialogTest : public ::testing::Test
{
protected:
    // Wraps the given dialog QML in a page holding a button and a text field, plus counters bumped
    // by the button and by the dialogs' handlers. Each test can then see where a click or key
    // went.
    void load(const QByteArray &dialogs)
    {
        view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                        "Item { width: 800; height: 600\n"
                        "  property int pageClicks: 0\n"
                        "  property int primaries: 0\n property int secondaries: 0\n property int lowerPrimaries: 0\n"
                        "  Button { objectName: 'pageButton'; x: 10; y: 10; width: 100; height: 40; onClicked: pageClicks++ }\n"
                        "  TextField { objectName: 'pageField'; x: 10; y: 60; width: 200 }\n"
                        + dialogs + "}\n");
    }

    // gtest builds a new fixture for each test, so every test gets its own harness.
    test::ViewHarness view{QSize(800, 600)};
};

TEST_F(InWindowDialogTest, ReturnAndEscapeRunTheActionsAndTheDialogNeverDismissesItself)
{
    load("InWindowDialog { objectName: 'dialog'; presented: true; title: 'Delete?'; message: 'Gone for good.'\n"
         "  primaryTitle: 'Delete'; secondaryTitle: 'Cancel'; onPrimary: primaries++; onSecondary: secondaries++ }\n");
    // Return runs onPrimary and Escape runs onSecondary. Neither changes presented, which only the
    // owner sets.
    view.pressKey(Qt::Key_Return);
    view.pressKey(Qt::Key_Escape);
    EXPECT_EQ(view.root()->property("primaries").toInt(), 1);
    EXPECT_EQ(view.root()->property("secondaries").toInt(), 1);
    EXPECT_TRUE(view.property(QStringLiteral("dialog"), "presented").toBool());
    // A click on the primary button runs the same handler, taking primaries to 2.
    view.click(QStringLiteral("inWindowDialogPrimary"));
    EXPECT_EQ(view.root()->property("primaries").toInt(), 2);
}

// An alert with one button, which only acknowledges, is put away by Escape as by that button.
TEST_F(InWindowDialogTest, EscapeAnswersAsTheOnlyButtonWithoutASecondaryOne)
{
    load("InWindowDialog { objectName: 'dialog'; presented: true; title: 'Done'; primaryTitle: 'OK'\n"
         "  onPrimary: primaries++; onSecondary: secondaries++ }\n");
    EXPECT_FALSE(view.isVisible(QStringLiteral("inWindowDialogSecondary")));
    // With no secondaryTitle the secondary button is hidden, so Escape runs onPrimary instead.
    view.pressKey(Qt::Key_Escape);
    EXPECT_EQ(view.root()->property("secondaries").toInt(), 0);
    EXPECT_EQ(view.root()->property("primaries").toInt(), 1);
}

TEST_F(InWindowDialogTest, ThePageBelowTakesNoClicksOrKeys)
{
    load("InWindowDialog { objectName: 'dialog'; presented: false; title: 'Wait'; primaryTitle: 'OK' }\n");
    // Before the dialog is presented the page button works, counting 1. The field then takes
    // focus, so a key that reached it would show in its text.
    view.click(QStringLiteral("pageButton"));
    EXPECT_EQ(view.root()->property("pageClicks").toInt(), 1);
    view.find(QStringLiteral("pageField"))->forceActiveFocus();

    view.find(QStringLiteral("dialog"))->setProperty("presented", true);
    view.settle();
    view.click(QStringLiteral("pageButton"));
    EXPECT_EQ(view.root()->property("pageClicks").toInt(), 1) << "the dim layer takes the click";
    // Had the key reached the focused field, it would now hold "a".
    view.pressKey(Qt::Key_A);
    EXPECT_EQ(view.text(QStringLiteral("pageField")), QString()) << "the dialog takes the keys";
    EXPECT_TRUE(view.property(QStringLiteral("dialog"), "presented").toBool()) << "clicking the dim keeps it";
}

// What is on its way to the page as a dialog comes of itself reaches the page, each time it comes;
// then the dialog takes the page's input and its own.
TEST_F(InWindowDialogTest, AnUnaskedDialogTakesInputOnlyOnceItsFirstMomentIsOver)
{
    VirtualClock clock;
    ClockStore clockStore(clock);
    // The dialog reads time from the store registered as Clock, so the virtual clock decides when
    // its first moment ends.
    view.addStore(QStringLiteral("Clock"), &clockStore);
    load("InWindowDialog { objectName: 'dialog'; unasked: true; presented: false; title: 'Found'; primaryTitle: 'OK'\n"
         "  onPrimary: { primaries++; presented = false } }\n");
    QQuickItem *dialog = view.find(QStringLiteral("dialog"));
    const auto count = [this](const char *name) { return view.root()->property(name).toInt(); };
    // There are two rounds because onPrimary sets presented to false, so the second presenting
    // must start a new grace period.
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        const int clicksBefore = count("pageClicks");
        dialog->setProperty("presented", true);
        view.settle();
        view.click(QStringLiteral("pageButton"));
        // One millisecond short of InputGrace::duration the page still takes clicks; in round 1
        // pageClicks goes from 0 to 2.
        clock.advance(InputGrace::duration - std::chrono::milliseconds(1));
        view.settle();
        view.click(QStringLiteral("pageButton"));
        EXPECT_EQ(count("pageClicks"), clicksBefore + 2) << "within its first moment";
        EXPECT_EQ(count("primaries"), shown - 1);

        // The last millisecond ends the grace. The click now goes to the dim, and Return runs
        // onPrimary, which also dismisses the dialog before the next round.
        clock.advance(std::chrono::milliseconds(1));
        view.settle();
        view.click(QStringLiteral("pageButton"));
        EXPECT_EQ(count("pageClicks"), clicksBefore + 2) << "the dim layer takes the click";
        view.pressKey(Qt::Key_Return);
        EXPECT_EQ(count("primaries"), shown) << "the dialog takes the keys";
    }
}

// A page's dialog, as the settings page asks one beside the window's sidebar.
TEST(InWindowDialogCover, APageDialogKeepsTheWholeWindowOutOfReachAndTabGoesRoundItsButtons)
{
    test::ViewHarness view(QSize(800, 600));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { width: 800; height: 600\n"
                    "  property int sidebarClicks: 0\n property int primaries: 0\n property int secondaries: 0\n"
                    "  Button { objectName: 'sidebarButton'; x: 10; y: 10; width: 150; height: 40; onClicked: sidebarClicks++\n"
                    "    HoverTip { objectName: 'sidebarTip'; text: 'Presets' } }\n"
                    "  Item { objectName: 'page'; x: 200; width: 600; height: 600\n"
                    "    TextField { objectName: 'pageField'; x: 10; y: 10; width: 200 }\n"
                    "    InWindowDialog { objectName: 'dialog'; presented: false; title: 'No Public Release Yet'\n"
                    "      primaryTitle: 'OK'; secondaryTitle: 'Later'; onPrimary: primaries++; onSecondary: secondaries++ } } }\n");
    // TabFocusReason gives the field focus as the keyboard would. The test expects the focus to
    // come back to it after the dialog.
    view.find(QStringLiteral("pageField"))->forceActiveFocus(Qt::TabFocusReason);
    view.find(QStringLiteral("dialog"))->setProperty("presented", true);
    view.settle();
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("inWindowDialogPrimary"))) << "it opens on its default button";

    const QQuickItem *dim = view.find(QStringLiteral("inWindowDialogDim"));
    // The dialog sits inside 'page' at x 200, yet its dim maps to scene (0, 0, 800, 600), covering
    // the sidebar too.
    EXPECT_EQ(dim->mapRectToScene(QRectF(0, 0, dim->width(), dim->height())), QRectF(0, 0, 800, 600)) << "it dims the sidebar too";
    view.click(QStringLiteral("sidebarButton"));
    // Neither the click nor the hover may reach the sidebar button: there is no click, and its tip
    // does not show.
    view.hover(QStringLiteral("sidebarButton"));
    EXPECT_EQ(view.root()->property("sidebarClicks").toInt(), 0);
    EXPECT_FALSE(view.property(QStringLiteral("sidebarTip"), "showing").toBool());

    QQuickItem *secondary = view.find(QStringLiteral("inWindowDialogSecondary"));
    QQuickItem *primary = view.find(QStringLiteral("inWindowDialogPrimary"));
    // From the primary, Tab goes to secondary, primary, secondary, and Backtab with Shift then
    // goes to primary, secondary. Focus cycles between the two buttons only.
    const QList<std::pair<bool, QQuickItem *>> presses{{true, secondary}, {true, primary}, {true, secondary},
                                                       {false, primary}, {false, secondary}};
    for (const auto &[forward, expected] : presses) {
        forward ? view.pressKey(Qt::Key_Tab) : view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(view.window()->activeFocusItem(), expected);
    }
    // Focus is on the secondary button after the sequence, so Return runs onSecondary rather than
    // the default primary.
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(view.root()->property("secondaries").toInt(), 1) << "Return presses the focused button";
    EXPECT_EQ(view.root()->property("primaries").toInt(), 0);

    view.find(QStringLiteral("dialog"))->setProperty("presented", false);
    view.settle();
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("pageField"))) << "the focus goes back where it was";
    view.click(QStringLiteral("sidebarButton"));
    EXPECT_EQ(view.root()->property("sidebarClicks").toInt(), 1);
}

// The settings page's dialogs come and go with its list of dialogs: the delegate is dropped, never
// dismissed, and the focus still goes back to the button that asked.
TEST(InWindowDialogCover, ADialogAListDropsGivesTheFocusBack)
{
    test::ViewHarness view(QSize(800, 600));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { width: 800; height: 600\n property var dialogs: []\n"
                    "  Button { objectName: 'ask'; text: 'Revoke'; onClicked: dialogs = ['revoke'] }\n"
                    "  Repeater { model: dialogs\n"
                    "    delegate: InWindowDialog { presented: true; title: 'Revoke?'; primaryTitle: 'Revoke'\n"
                    "      secondaryTitle: 'Cancel'; onSecondary: dialogs = [] } } }\n");
    view.find(QStringLiteral("ask"))->forceActiveFocus(Qt::TabFocusReason);
    // Space presses the focused 'ask' button. That sets dialogs, and the Repeater creates a
    // presented delegate.
    view.pressKey(Qt::Key_Space);
    view.settle();
    ASSERT_NE(view.find(QStringLiteral("inWindowDialogPrimary")), nullptr);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("inWindowDialogPrimary")));
    // Escape runs onSecondary, which empties dialogs. The Repeater destroys the delegate without
    // dismissing it, so its primary button is gone.
    view.pressKey(Qt::Key_Escape);
    view.settle();
    EXPECT_EQ(view.findObject(QStringLiteral("inWindowDialogPrimary")), nullptr);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("ask"))) << "the focus goes back to the button";
}

TEST_F(InWindowDialogTest, OnlyTheTopmostDialogTakesAKey)
{
    load("InWindowDialog { objectName: 'lower'; presented: true; title: 'A'; primaryTitle: 'OK'; onPrimary: lowerPrimaries++ }\n"
         "InWindowDialog { objectName: 'upper'; presented: false; title: 'B'; primaryTitle: 'OK'; onPrimary: primaries++ }\n");
    // 'upper' is declared after 'lower' and presented last, so it is the topmost dialog.
    view.find(QStringLiteral("upper"))->setProperty("presented", true);
    view.settle();
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(view.root()->property("primaries").toInt(), 1);
    EXPECT_EQ(view.root()->property("lowerPrimaries").toInt(), 0);

    view.find(QStringLiteral("upper"))->setProperty("presented", false);
    view.settle();
    // With 'upper' hidden, 'lower' takes Return: lowerPrimaries becomes 1 and primaries stays 1.
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(view.root()->property("primaries").toInt(), 1);
    EXPECT_EQ(view.root()->property("lowerPrimaries").toInt(), 1) << "the dialog below takes the keys again";
}

TEST_F(InWindowDialogTest, ADialogShownAgainAfterItFadedOutShowsItsTextAndTakesItsKeys)
{
    load("InWindowDialog { objectName: 'dialog'; presented: true; title: 'First'; primaryTitle: 'OK'; onPrimary: primaries++ }\n");
    QQuickItem *dialog = view.find(QStringLiteral("dialog"));
    dialog->setProperty("presented", false);
    // The card is dropped once the fade-out has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
    // The title changes while the card is hidden, and the card presented again must show "Second",
    // not the old "First".
    dialog->setProperty("title", QStringLiteral("Second"));
    dialog->setProperty("presented", true);
    view.settle();
    EXPECT_EQ(view.text(QStringLiteral("inWindowDialogTitle")), QStringLiteral("Second"));
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(view.root()->property("primaries").toInt(), 1);
}

TEST_F(InWindowDialogTest, StylesSetTheCardWidthAndDestructiveTurnsRed)
{
    load("InWindowDialog { objectName: 'dialog'; presented: true; dialogStyle: 'wideCompact'; title: 'T'\n"
         "  primaryTitle: 'Delete'; primaryIsDestructive: true }\n");
    // wideCompact sets the card to 580 wide.
    EXPECT_EQ(view.size(QStringLiteral("inWindowDialogCard")).width(), 580);
    const QColor background = view.property(QStringLiteral("inWindowDialogPrimaryBackground"), "color").value<QColor>();
    // primaryIsDestructive colours the primary's background with the theme's red.
    EXPECT_EQ(background, view.stores().theme().colors().red);
    EXPECT_GE(view.size(QStringLiteral("inWindowDialogPrimary")).width(), 112);
}

TEST(MenuButtons, MenusAreBuiltPerClickWithTheirCheckMarks)
{
    test::ViewHarness view(QSize(400, 500));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Item { property string chosen\n"
                    "  CenteredMenuButton { objectName: 'button'; width: 120; selection: 'b'\n"
                    "    options: [{'value': 'a', 'title': 'One'}, {'value': 'b', 'title': 'Two'}, {'value': 'b', 'title': 'Again'}]\n"
                    "    onChose: value => { chosen = value; selection = value } } }\n");
    EXPECT_EQ(view.text(QStringLiteral("centeredMenuButtonTitle")), QStringLiteral("Two"));
    // Menus are built on each click, so the check marks shown follow the selection at the moment
    // of clicking.
    view.click(QStringLiteral("button"));
    EXPECT_FALSE(view.isVisible(QStringLiteral("choiceMenuCheck0")));
    EXPECT_TRUE(view.isVisible(QStringLiteral("choiceMenuCheck1")));
    EXPECT_TRUE(view.isVisible(QStringLiteral("choiceMenuCheck2"))) << "every row with the selected value is checked";
    // Assistive technology offers the same rows: each option by its title, the chosen ones checked.
    for (const auto &[row, title, checked] : {std::tuple{"choiceMenuRow0", "One", false}, std::tuple{"choiceMenuRow1", "Two", true}}) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view.find(QString::fromLatin1(row)));
        ASSERT_NE(node, nullptr) << row;
        EXPECT_EQ(node->role(), QAccessible::MenuItem) << row;
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromLatin1(title));
        EXPECT_EQ(node->state().checked, checked) << row;
    }
    view.click(QStringLiteral("choiceMenuRow0"));
    EXPECT_EQ(view.root()->property("chosen").toString(), QStringLiteral("a"));
    EXPECT_EQ(view.text(QStringLiteral("centeredMenuButtonTitle")), QStringLiteral("One"));

    // A selection no option has shows itself and checks nothing.
    view.find(QStringLiteral("button"))->setProperty("selection", QStringLiteral("zzz"));
    view.settle();
    EXPECT_EQ(view.text(QStringLiteral("centeredMenuButtonTitle")), QStringLiteral("zzz"));
    view.click(QStringLiteral("button"));
    for (const char *check : {"choiceMenuCheck0", "choiceMenuCheck1", "choiceMenuCheck2"})
        EXPECT_FALSE(view.isVisible(QString::fromLatin1(check)));
}

TEST(MenuButtons, TheToolbarMenuButtonOpensItsChoiceMenuAndChoosing)
{
    test::ViewHarness view(QSize(400, 400));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Item { id: host; property string picked\n"
                    "  ToolbarMenuButton { objectName: 'button'; systemImage: 'sparkles'; title: 'Mode'\n"
                    "    menu: Component { ChoiceMenu { rows: [{'kind': 'option', 'title': 'One', 'value': 'a', 'checked': true}]\n"
                    "      onChosen: value => host.picked = value } } } }\n");
    view.click(QStringLiteral("button"));
    EXPECT_TRUE(view.isVisible(QStringLiteral("choiceMenuCheck0")));
    view.click(QStringLiteral("choiceMenuRow0"));
    EXPECT_EQ(view.root()->property("picked").toString(), QStringLiteral("a"));
    EXPECT_FALSE(view.isVisible(QStringLiteral("choiceMenuCheck0"))) << "choosing closes the menu";
}

TEST(MenuButtons, TheRatioMenuOffersThreeGroupsAndNeverOriginal)
{
    test::ViewHarness view(QSize(400, 600));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "AspectRatioMenuButton { objectName: 'ratio'; width: 200; selection: 'original' }\n");
    const Localizer &localizer = view.stores().localizer();
    EXPECT_EQ(view.text(QStringLiteral("centeredMenuButtonTitle")), title(AspectRatioOption::original, localizer));
    // menuRows is the list the menu is built from, read here without opening the menu.
    const QVariantList rows = view.property(QStringLiteral("ratio"), "menuRows").toList();
    ASSERT_EQ(rows.size(), 14);
    QStringList kinds;
    QStringList values;
    for (const QVariant &row : rows) {
        // Each row's kind is cut to its first letter: h for header, o for option, s for separator.
        kinds.append(row.toMap().value(QStringLiteral("kind")).toString().left(1));
        values.append(row.toMap().value(QStringLiteral("value")).toString());
        // With selection 'original', which no row offers, nothing is checked.
        EXPECT_FALSE(row.toMap().value(QStringLiteral("checked")).toBool());
    }
    // The rows are three groups of a header and three options, with two separators between them: 3
    // + 9 + 2 = 14 rows, and 'original' is offered in none.
    EXPECT_EQ(kinds.join(QString()), QStringLiteral("hooosh" "ooosh" "ooo"));
    EXPECT_FALSE(values.contains(QStringLiteral("original")));
    EXPECT_EQ(rows.at(0).toMap().value(QStringLiteral("title")).toString(), localizer.t(QStringLiteral("ratioCommonGroup")));
    // Row 6 is the first option of the second group, after "hooosh". It is sixteenNine, whose
    // title starts with "16:9 · ".
    EXPECT_EQ(rows.at(6).toMap().value(QStringLiteral("title")).toString(), title(AspectRatioOption::sixteenNine, localizer));
    EXPECT_TRUE(rows.at(6).toMap().value(QStringLiteral("title")).toString().startsWith(QStringLiteral("16:9 · ")));

    view.find(QStringLiteral("ratio"))->setProperty("selection", QStringLiteral("nineNineteenFive"));
    view.settle();
    const QVariantList checked = view.property(QStringLiteral("ratio"), "menuRows").toList();
    // nineNineteenFive is row 12, the second option of the third group, which starts at row 10.
    EXPECT_TRUE(checked.at(12).toMap().value(QStringLiteral("checked")).toBool());
    view.click(QStringLiteral("ratio"));
    EXPECT_TRUE(view.isVisible(QStringLiteral("choiceMenuCheck12")));
    // Row 0 is a header. Clicking it neither chooses anything nor closes the menu, so the row
    // stays visible.
    view.click(QStringLiteral("choiceMenuRow0"));
    EXPECT_TRUE(view.isVisible(QStringLiteral("choiceMenuRow0"))) << "a group header cannot be chosen";
}

// Decodes after a virtual delay per file, so the test decides the order in which loads finish. A
// load cancelled by then is dropped like the thumbnail loader drops it, undecoded.
class DelayedLoader
{
public:
    explicit DelayedLoader(QHash<QString, std::pair<int, QColor>> plan)
        : m_plan(std::move(plan))
    {
        // ImageLoad uses decode as its loader while this object lives, and the destructor resets
        // it with an empty loader. The tests declare it before their ViewHarness, so the view is
        // destroyed before the loader is reset.
        ImageLoad::setLoader([this](ImageLoad::Request request) { return decode(std::move(request)); });
    }
    ~DelayedLoader() { ImageLoad::setLoader({}); }

    // The test advances this clock to let the sleeping decodes go on.
    VirtualClock clock;
    // The files decoded, in order, and what each load was asked for.
    QStringList decoded;
    QList<ImageLoad::Request> requests;

private:
    QCoro::Task<QImage> decode(ImageLoad::Request request)
    {
        requests.append(request);
        // A path missing from the plan gets QHash's default pair: no delay and an invalid colour,
        // so it decodes as a failure.
        const auto [seconds, color] = m_plan.value(request.path);
        // The sleep takes no token, so a cancelled load still waits its full delay and is only
        // checked afterwards.
        co_await clock.sleep(std::chrono::seconds(seconds));
        // A cancelled load returns before it is recorded, so decoded lists only the loads that a
        // view still wanted.
        if (request.cancel.isCancelled())
            co_return QImage();
        decoded.append(request.path);
        // An invalid colour stands for a file that fails to decode: it counts as decoded but gives
        // a null image.
        if (!color.isValid())
            co_return QImage();
        // An 8 by 8 image of one colour is enough for the tests to read pixel (0, 0).
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        co_return image;
    }

    QHash<QString, std::pair<int, QColor>> m_plan;
};

// A fast scroll makes and drops delegates by the hundred: the loads of the ones gone, and of a
// picture replaced by another, must not take a decode from the ones on screen.
TEST(Thumbnails, ALoadNobodyWillShowIsNeverDecoded)
{
    // Every file takes one second. broken.png has no colour, so it always fails.
    DelayedLoader loader({{QStringLiteral("/pictures/old.png"), {1, QColor(Qt::red)}},
                          {QStringLiteral("/pictures/new.png"), {1, QColor(Qt::blue)}},
                          {QStringLiteral("/pictures/gone.png"), {1, QColor(Qt::green)}},
                          {QStringLiteral("/pictures/broken.png"), {1, QColor()}}});
    test::ViewHarness view(QSize(400, 400));
    view.loadSource("import QtQuick\nimport Lumerant.Design\nItem {\n"
                    "  AsyncThumb { objectName: 'thumb'; width: 64; height: 64; source: 'file:///pictures/old.png' }\n"
                    "  Loader { objectName: 'holder'; sourceComponent: AsyncThumb { width: 64; height: 64;"
                    " source: 'file:///pictures/gone.png' } }\n"
                    "  ReferencePreview { objectName: 'preview'; y: 100; width: 300; height: 300;"
                    " source: 'file:///pictures/broken.png' }\n"
                    "}\n");
    // old.png is replaced before its second passes, and deactivating the Loader drops gone.png's
    // thumbnail, so both loads are cancelled before they decode.
    view.find(QStringLiteral("thumb"))->setProperty("source", QUrl(QStringLiteral("file:///pictures/new.png")));
    view.find(QStringLiteral("holder"))->setProperty("active", false);
    view.settle();
    // The preview's first try fails; its retry is replaced by another file before it decodes.
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    // After one second only new.png's thumbnail and the preview's first try at broken.png were
    // decoded. broken.png counts even though it failed.
    EXPECT_EQ(QSet<QString>(loader.decoded.begin(), loader.decoded.end()),
              QSet<QString>({QStringLiteral("/pictures/new.png"), QStringLiteral("/pictures/broken.png")}));
    // Retry starts a second load of broken.png, and the source changes before that load completes,
    // so the retry is cancelled.
    view.click(QStringLiteral("referencePreviewRetry"));
    view.find(QStringLiteral("preview"))->setProperty("source", QUrl(QStringLiteral("file:///pictures/new.png")));
    view.settle();
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    // The third decode is new.png for the preview, after which both views are ready.
    EXPECT_EQ(loader.decoded.size(), 3);
    EXPECT_EQ(loader.decoded.last(), QStringLiteral("/pictures/new.png"));
    EXPECT_EQ(view.property(QStringLiteral("thumb"), "status").toString(), QStringLiteral("ready"));
    EXPECT_EQ(view.property(QStringLiteral("preview"), "status").toString(), QStringLiteral("ready"));

    // One load per view and file, its properties all set before it starts; the preview's ahead of
    // thumbnails.
    QStringList asked;
    for (const ImageLoad::Request &request : std::as_const(loader.requests)) {
        const bool preview = request.purpose == ImageThumbnailLoader::Purpose::preview;
        asked.append(QStringLiteral("%1@%2 %3").arg(request.path).arg(request.maxPixelSize).arg(preview ? "preview" : "thumbnail"));
    }
    // Sorting makes the check independent of the order in which views asked. broken.png appears
    // twice, for the first try and the retry, each at the preview's 1400 against the thumbnails'
    // 320.
    asked.sort();
    EXPECT_EQ(asked, QStringList({"/pictures/broken.png@1400 preview", "/pictures/broken.png@1400 preview",
                                  "/pictures/gone.png@320 thumbnail", "/pictures/new.png@1400 preview",
                                  "/pictures/new.png@320 thumbnail", "/pictures/old.png@320 thumbnail"}));
}

// A list that reuses its rows keeps the rows it scrolled past in a pool, hidden as the queue's
// lists hide them: their loads are dropped undecoded, and a pooled row used again loads its new
// file.
TEST(Thumbnails, ARowScrolledIntoThePoolDropsItsLoad)
{
    QHash<QString, std::pair<int, QColor>> plan;
    // There are 40 files, each decoding blue after one second.
    for (int i = 0; i < 40; ++i)
        plan.insert(QStringLiteral("/pictures/%1.png").arg(i), {1, QColor(Qt::blue)});
    DelayedLoader loader(plan);
    test::ViewHarness view(QSize(100, 100));
    // Rows are 50 tall in a 100-tall view with no cache buffer, so two rows are on screen at a
    // time.
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "ListView { objectName: 'list'; width: 64; height: 100; model: 40; reuseItems: true;"
                    " cacheBuffer: 0; currentIndex: -1\n"
                    "  delegate: AsyncThumb { required property int index; objectName: 'thumb' + index;"
                    " width: 64; height: 50; source: 'file:///pictures/' + index + '.png'\n"
                    "    ListView.onPooled: visible = false; ListView.onReused: visible = true } }\n");
    view.settle();
    // Scrolled a screen at a time: the rows above go to the pool and come back as the rows below.
    for (int screen = 1; screen <= 4; ++screen) {
        // Each step of contentY by 100 moves two rows on, so after screen 4 the view shows rows 8
        // and 9.
        view.find(QStringLiteral("list"))->setProperty("contentY", 100 * screen);
        view.settle();
    }
    // Only now do the decodes end. The loads of rows sent to the pool were cancelled in the
    // meantime.
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    // Only the rows at the view (the last screen's and its edges') were decoded.
    for (const QString &file : std::as_const(loader.decoded))
        EXPECT_GE(QFileInfo(file).baseName().toInt(), 7) << file.toStdString();
    EXPECT_TRUE(loader.decoded.contains(QStringLiteral("/pictures/8.png")));
    EXPECT_EQ(view.property(QStringLiteral("thumb8"), "status").toString(), QStringLiteral("ready"));

    // Back at the top, the reused rows load their first files.
    view.find(QStringLiteral("list"))->setProperty("contentY", 0);
    view.settle();
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    EXPECT_EQ(view.property(QStringLiteral("thumb0"), "status").toString(), QStringLiteral("ready"));
    EXPECT_EQ(view.property(QStringLiteral("thumb1"), "status").toString(), QStringLiteral("ready"));
}

TEST(Thumbnails, ASupersededLoadNeverReplacesTheNewerPicture)
{
    DelayedLoader loader({{QStringLiteral("/pictures/old.png"), {2, QColor(Qt::red)}},
                          {QStringLiteral("/pictures/new.png"), {1, QColor(Qt::blue)}}});
    test::ViewHarness view(QSize(100, 100));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "AsyncThumb { objectName: 'thumb'; width: 64; height: 64; source: 'file:///pictures/old.png' }\n");
    // The spinner shows while the first load waits.
    EXPECT_TRUE(view.isVisible(QStringLiteral("asyncThumbSpinner")));
    view.find(QStringLiteral("thumb"))->setProperty("source", QUrl(QStringLiteral("file:///pictures/new.png")));
    view.settle();
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    const auto shown = [&] { return view.property(QStringLiteral("asyncThumbImage"), "image").value<QImage>(); };
    ASSERT_FALSE(shown().isNull());
    // After one second new.png's blue image is shown.
    EXPECT_EQ(shown().pixelColor(0, 0), QColor(Qt::blue));
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    EXPECT_EQ(shown().pixelColor(0, 0), QColor(Qt::blue)) << "the older file finished last and was dropped";
    EXPECT_EQ(view.property(QStringLiteral("thumb"), "status").toString(), QStringLiteral("ready"));
}

TEST(Thumbnails, AFailedPreviewRetriesTheSameFileUnderANewKey)
{
    DelayedLoader loader({{QStringLiteral("/pictures/broken.png"), {1, QColor()}}});
    test::ViewHarness view(QSize(300, 300));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "ReferencePreview { objectName: 'preview'; width: 300; height: 300; source: 'file:///pictures//broken.png' }\n");
    EXPECT_EQ(view.property(QStringLiteral("preview"), "key").toString(), QStringLiteral("/pictures/broken.png#0"));
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    EXPECT_TRUE(view.isVisible(QStringLiteral("referencePreviewFailure")));
    view.click(QStringLiteral("referencePreviewRetry"));
    // Retry increments the try number, so the same file loads under a fresh key, with the spinner
    // back and the failure hidden.
    EXPECT_EQ(view.property(QStringLiteral("preview"), "key").toString(), QStringLiteral("/pictures/broken.png#1"));
    EXPECT_TRUE(view.isVisible(QStringLiteral("referencePreviewSpinner")));
    EXPECT_FALSE(view.isVisible(QStringLiteral("referencePreviewFailure")));
    loader.clock.advance(std::chrono::seconds(1));
    view.settle();
    // The plan fails broken.png every time, so the retry ends in failure too.
    EXPECT_TRUE(view.isVisible(QStringLiteral("referencePreviewFailure")));
}

TEST(Thumbnails, ARealFileDecodesThroughTheThumbnailLoader)
{
    // There is no DelayedLoader here, so the default loader decodes a real file written under the
    // isolated root.
    const QString path = test::isolatedRoot() + QStringLiteral("/thumb.png");
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path));
    test::ViewHarness view(QSize(100, 100));
    view.loadSource("import QtQuick\nimport Lumerant.Design\nAsyncThumb { objectName: 'thumb'; width: 64; height: 64 }\n");
    view.find(QStringLiteral("thumb"))->setProperty("source", QUrl::fromLocalFile(path));
    // Real decoding runs asynchronously, and qWaitFor spins the event loop until the status leaves
    // "loading".
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.property(QStringLiteral("thumb"), "status").toString() != QStringLiteral("loading"); }));
    EXPECT_EQ(view.property(QStringLiteral("thumb"), "status").toString(), QStringLiteral("ready"));
    // The 400 by 200 image comes out 320 wide, the thumbnail size seen in the requests above.
    EXPECT_EQ(view.property(QStringLiteral("asyncThumbImage"), "image").value<QImage>().width(), 320);
}

TEST(SymbolIcon, OnlyABadgedSymbolCarriesItsBadgeAndItFollowsTheName)
{
    test::ViewHarness view(QSize(100, 100));
    QQuickItem *icon = view.load(QStringLiteral("Lumerant.Design"), QStringLiteral("SymbolIcon"),
                                 {{QStringLiteral("name"), QStringLiteral("bell.badge")}});
    ASSERT_NE(icon, nullptr);
    // The badge is created and removed as the name changes, so it is searched for among the icon's
    // direct children on every call.
    const auto badge = [&]() -> QQuickItem * {
        const QList<QQuickItem *> children = icon->childItems();
        const auto found = std::find_if(children.begin(), children.end(), [](const QQuickItem *child) {
            return child->objectName() == QStringLiteral("symbolBadge");
        });
        return found == children.end() ? nullptr : *found;
    };
    // "bell.badge" gets no badge child even though its name contains "badge".
    EXPECT_EQ(badge(), nullptr);
    icon->setProperty("name", QStringLiteral("clock.badge.checkmark"));
    view.settle();
    ASSERT_NE(badge(), nullptr);
    // The badge's text is the symbol "check_circle".
    EXPECT_EQ(badge()->property("text").toString(), QStringLiteral("check_circle"));
    EXPECT_TRUE(badge()->isVisible());
    icon->setProperty("name", QStringLiteral("bell.badge"));
    view.settle();
    EXPECT_EQ(badge(), nullptr);
}

// The pointer never leaves a control whose sheet closes or whose page goes, so its hover tip must
// stop asking to be shown by itself: a tip still waiting out its delay would otherwise open later
// over nothing, and Qt warns that it finds no window to open it in.
TEST(HoverTip, ATipGoesWithItsControlWhenItsSheetClosesOrItsPageGoes)
{
    // Each case takes the tip's control away in its own way: closing the pop-up, hiding the page,
    // or taking the page out of the scene.
    const QList<std::pair<const char *, std::function<void(test::ViewHarness &)>>> cases{
        {"the sheet closes", [](test::ViewHarness &view) { QMetaObject::invokeMethod(view.findObject(QStringLiteral("sheet")), "close"); }},
        {"the page is hidden", [](test::ViewHarness &view) { view.find(QStringLiteral("page"))->setVisible(false); }},
        {"the page leaves the window", [](test::ViewHarness &view) { view.find(QStringLiteral("page"))->setParentItem(nullptr); }},
    };
    for (const auto &[what, leave] : cases) {
        test::ViewHarness view(QSize(400, 300));
        view.loadSource(R"(import QtQuick
import QtQuick.Controls
import Lumerant.Design
Item {
    Item {
        objectName: "page"
        width: 120; height: 40
        HoverTip { objectName: "pageTip"; text: "On the page" }
    }
    Popup {
        objectName: "sheet"
        x: 200; y: 150; width: 120; height: 40
        visible: true
        HoverTip { objectName: "sheetTip"; text: "In the sheet" }
    }
})");
        // Cases that mention the sheet hover the tip inside the pop-up; the others hover the
        // page's tip.
        const QString tip = QLatin1String(what).contains(QLatin1String("sheet")) ? QStringLiteral("sheetTip") : QStringLiteral("pageTip");
        view.hover(tip);
        // Hovering brings the tip to showing first, so the check below sees it stop.
        ASSERT_TRUE(view.property(tip, "showing").toBool()) << what;
        leave(view);
        view.settle();
        EXPECT_FALSE(view.property(tip, "showing").toBool()) << what;
    }
}


// A Loader that replaces its page switches the old page's bindings off before it takes the page
// out of the window, and deletes it only once the event loop that replaced it runs again: with a
// dialog's own loop running in between, a tip still waiting out its delay then opened without a
// window (Qt warns), and one already shown stayed over the new page. Either way the tip goes with
// its page.
TEST(HoverTip, ATipGoesWithAPageALoaderReplaces)
{
    const int shortDelay = 50;
    const int usualDelay = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    // The press-and-hold interval is set to 50 ms for this test. The scope guard restores the
    // usual value however the test ends, including through a failed ASSERT.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(shortDelay);
    const auto restore = qScopeGuard([usualDelay] { QGuiApplication::styleHints()->setMousePressAndHoldInterval(usualDelay); });
    for (const bool shownAlready : {false, true}) {
        test::ViewHarness view(QSize(400, 300));
        view.loadSource(R"(import QtQuick
import QtQuick.Controls
import Lumerant.Design
Item {
    property int which: 0
    Loader {
        width: 200; height: 100
        sourceComponent: parent.which === 0 ? first : second
    }
    Component { id: first; Item { HoverTip { objectName: "pageTip"; text: "On the page" } } }
    Component { id: second; Item {} }
})");
        view.hover(QStringLiteral("pageTip"));
        QObject *tip = view.findObject(QStringLiteral("pageTip"));
        // The attached ToolTip is read through QQmlProperty with the tip's QML context, giving the
        // ToolTip object to watch.
        auto *toolTip = QQmlProperty(tip, QStringLiteral("ToolTip.toolTip"), qmlContext(tip)).read().value<QObject *>();
        ASSERT_NE(toolTip, nullptr);
        if (shownAlready) {
            // In the second pass the tip is first waited into its opened state, before the page
            // goes.
            ASSERT_TRUE(QTest::qWaitFor([toolTip] { return toolTip->property("opened").toBool(); }));
        }
        // The page goes from inside the event loop, and a nested one (as a dialog's) outlasts the delay.
        QTimer::singleShot(0, view.root(), [&view, shortDelay] {
            view.root()->setProperty("which", 1);
            QEventLoop dialog;
            QTimer::singleShot(shortDelay * 4, &dialog, &QEventLoop::quit);
            dialog.exec();
        });
        // 300 ms in all outlasts the nested loop, so both the replacement and any pending show
        // have had their chance.
        QTest::qWait(shortDelay * 6);
        EXPECT_FALSE(toolTip->property("visible").toBool()) << "shown already: " << shownAlready;
        const QStringList warnings = view.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << "shown already: " << shownAlready << ": " << qPrintable(warnings.join('\n'));
    }
}

TEST(SearchField, TheClearButtonShowsWhileThereIsTextAndEmptiesIt)
{
    test::ViewHarness view(QSize(300, 60));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Column { SearchField { objectName: 'search'; width: 260; placeholder: 'Search'; clearLabel: 'Clear'\n"
                    "  verticalPadding: 10 }\n"
                    "  SearchField { objectName: 'fixed'; width: 260; fixedHeight: 28; verticalPadding: 30 } }\n");
    EXPECT_FALSE(view.isVisible(QStringLiteral("searchFieldClear")));
    // A single space is already enough to show the clear button.
    view.typeText(QStringLiteral("searchFieldInput"), QStringLiteral(" "));
    EXPECT_TRUE(view.isVisible(QStringLiteral("searchFieldClear"))) << "spaces are text";
    // Typing appends to the text, so it becomes " ab".
    view.typeText(QStringLiteral("searchFieldInput"), QStringLiteral("ab"));
    EXPECT_EQ(view.property(QStringLiteral("search"), "text").toString(), QStringLiteral(" ab"));
    view.click(QStringLiteral("searchFieldClear"));
    EXPECT_EQ(view.property(QStringLiteral("search"), "text").toString(), QString());
    EXPECT_FALSE(view.isVisible(QStringLiteral("searchFieldClear")));
    // fixedHeight wins over the padding of 30, so the field stays 28 tall.
    EXPECT_EQ(view.size(QStringLiteral("fixed")).height(), 28);
    // The other field grows with its padding of 10 to more than 30.
    EXPECT_GT(view.size(QStringLiteral("search")).height(), 20 + 10);
}

TEST(SelectionRow, ShowsItsSelectionAndReportsClicksAnywhereOnTheRow)
{
    test::ViewHarness view(QSize(300, 120));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Column { property int clicks: 0\n"
                    "  SelectionRow { objectName: 'selected'; width: 300; title: 'Settings'; icon: 'gearshape.2'; isSelected: true }\n"
                    "  SelectionRow { objectName: 'plain'; width: 300; title: 'Presets'; icon: 'list.bullet'; onClicked: clicks++ } }\n");
    const ThemeColors &colors = view.stores().theme().colors();
    const auto titleColor = [&](const char *row) {
        return view.find(QString::fromLatin1(row))->findChild<QQuickItem *>(QStringLiteral("selectionRowTitle"))->property("color").value<QColor>();
    };
    // The colours are compared as rgba, so only their values count and not the colour spec QColor
    // also compares.
    EXPECT_EQ(titleColor("selected").rgba(), colors.accentText.rgba());
    EXPECT_EQ(titleColor("plain").rgba(), colors.label.rgba());
    // The unselected row's background is not transparent.
    EXPECT_GT(view.property(QStringLiteral("plain"), "color").value<QColor>().alpha(), 0) << "unselected rows read as tiles";
    const auto checkVisible = [&](const char *row) {
        return view.find(QString::fromLatin1(row))->findChild<QQuickItem *>(QStringLiteral("selectionRowCheck"))->isVisible();
    };
    EXPECT_TRUE(checkVisible("selected"));
    EXPECT_FALSE(checkVisible("plain"));
    // The empty space between title and the trailing edge takes the click too.
    const QQuickItem *row = view.find(QStringLiteral("plain"));
    // The click lands 30 from the trailing edge at half height, in the empty space after the
    // title.
    QTest::mouseClick(view.window(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(row->width() - 30, row->height() / 2)).toPoint());
    EXPECT_EQ(view.root()->property("clicks").toInt(), 1);
}

TEST(PageHeader, TheNoteShowsOnlyWhenGiven)
{
    test::ViewHarness view(QSize(600, 120));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "PageHeader { objectName: 'header'; width: 600; title: 'History'; subtitle: 'Every run'; icon: 'clock' }\n");
    // trailing is unset, so the note is hidden.
    EXPECT_FALSE(view.isVisible(QStringLiteral("pageHeaderTrailing")));
    EXPECT_GE(view.size(QStringLiteral("header")).height(), 52);
    // The header is the root item, so setting trailing on it shows the note.
    view.root()->setProperty("trailing", QStringLiteral("12 runs"));
    view.settle();
    EXPECT_TRUE(view.isVisible(QStringLiteral("pageHeaderTrailing")));
}

TEST(PageFrames, TheColumnFollowsTheWidthRule)
{
    test::ViewHarness view(QSize(1000, 400));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "TwoColumnPage { width: 1000; height: 400; topInset: 10\n"
                    "  header: Rectangle { objectName: 'head'; height: 40 }\n"
                    "  sidebar: Rectangle { objectName: 'side' }\n"
                    "  detail: PanelCard { objectName: 'card'; padding: 8 } }\n");
    // At 1000 wide the column is 964, centred at x 18, which is (1000 - 964) / 2. The sidebar
    // takes 30% of it, 289.2, and the detail takes the rest after a gap of 16.
    EXPECT_EQ(view.size(QStringLiteral("pageColumn")).width(), 964);
    EXPECT_DOUBLE_EQ(view.size(QStringLiteral("pageSidebar")).width(), 289.2);
    EXPECT_DOUBLE_EQ(view.find(QStringLiteral("pageColumn"))->x(), 18);
    EXPECT_DOUBLE_EQ(view.size(QStringLiteral("pageDetail")).width(), 964 - 289.2 - 16);
    // Each slot's item fills its column; the header keeps its own height.
    EXPECT_EQ(view.size(QStringLiteral("head")), QSizeF(964, 40));
    EXPECT_EQ(view.size(QStringLiteral("pageHeaderSlot")).height(), 40);
    EXPECT_EQ(view.size(QStringLiteral("side")), view.size(QStringLiteral("pageSidebar")));
    EXPECT_EQ(view.size(QStringLiteral("card")), view.size(QStringLiteral("pageDetail")));
    // 400, less the inset at top and bottom (2 × 10), the 40 of the header and a gap of 16, leaves
    // 324.
    EXPECT_EQ(view.size(QStringLiteral("pageDetail")).height(), 400 - 2 * 10 - 40 - 16);
    view.root()->setWidth(1400);
    view.settle();
    // At 1400 the column is 1280, centred at x 60, which is (1400 - 1280) / 2. The sidebar stays
    // at 300 rather than 30% of the column, 384.
    EXPECT_EQ(view.size(QStringLiteral("pageColumn")).width(), 1280);
    EXPECT_DOUBLE_EQ(view.find(QStringLiteral("pageColumn"))->x(), 60);
    EXPECT_EQ(view.size(QStringLiteral("pageSidebar")).width(), 300);
    EXPECT_EQ(view.size(QStringLiteral("side")).width(), 300);
}

// The panels reach down to the bottom of the work area in both layouts: the column fills it
// exactly and leaves nothing to scroll.
TEST(CreationWorkspace, PanelsGoSideBySideFromAWideEnoughWorkArea)
{
    test::ViewHarness view(QSize(1020, 700));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "CreationWorkspace { objectName: 'workspace'; width: 1020; height: 700\n"
                    "  preview: Component { Item { property real grantedHeight; width: 10; height: grantedHeight } }\n"
                    "  editor: Component { Item {} }\n  context: Component { Item {} }\n  options: Component { Item {} }\n"
                    "  queue: Component { Rectangle {} } }\n");
    const auto columnHeight = [&] { return view.find(QStringLiteral("workspaceMainColumn"))->property("contentHeight").toReal(); };
    const qreal workHeight = view.size(QStringLiteral("workspaceWorkArea")).height();
    EXPECT_EQ(view.size(QStringLiteral("workspaceWorkArea")).width(), 1020);
    EXPECT_TRUE(view.isVisible(QStringLiteral("workspacePanelsWide")));
    EXPECT_NEAR(view.size(QStringLiteral("workspaceEditor")).width(), 299.2, 1e-9);
    // In the wide layout the preview gets half the work area, and the editor gets the other half
    // less 12 and 14.
    EXPECT_EQ(view.size(QStringLiteral("workspacePreview")).height(), workHeight / 2);
    EXPECT_EQ(view.size(QStringLiteral("workspaceEditor")).height(), workHeight / 2 - 12 - 14);
    // The column's content is exactly as tall as the work area, so nothing scrolls.
    EXPECT_DOUBLE_EQ(columnHeight(), workHeight);
    EXPECT_EQ(view.size(QStringLiteral("workspaceQueue")).width(), 306);
    EXPECT_EQ(view.size(QStringLiteral("workspaceQueue")).height(), workHeight);

    // At 1000 wide the panels switch to the narrow layout, with the editor in its narrow slot.
    view.root()->setWidth(1000);
    view.settle();
    EXPECT_FALSE(view.isVisible(QStringLiteral("workspacePanelsWide")));
    EXPECT_TRUE(view.isVisible(QStringLiteral("workspaceEditorNarrow")));
    EXPECT_GE(view.size(QStringLiteral("workspacePanelsNarrow")).height(), 232);
    // The column still fills the work area exactly in the narrow layout.
    EXPECT_DOUBLE_EQ(columnHeight(), workHeight);
}

TEST(ImagePreviewPane, WithoutAFileShowsTheEmptyStateWithTheHeaderSymbol)
{
    test::ViewHarness view(QSize(400, 400));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "ImagePreviewPane { objectName: 'pane'; width: 400; height: 400; title: 'Result'; icon: 'photo'\n"
                    "  emptyText: 'Nothing yet' }\n");
    // With no source the pane shows its empty state, using the header's 'photo' symbol and no
    // actions.
    EXPECT_TRUE(view.isVisible(QStringLiteral("imagePreviewPaneEmpty")));
    EXPECT_EQ(view.property(QStringLiteral("imagePreviewPaneEmptySymbol"), "name").toString(), QStringLiteral("photo"));
    EXPECT_FALSE(view.isVisible(QStringLiteral("imagePreviewPaneActions")));
    const QSizeF area = view.size(QStringLiteral("imagePreviewPaneArea"));
    // The placeholder square is the smaller of 68% of the area's width and 72% of its height, with
    // the height counted as at least 210.
    EXPECT_DOUBLE_EQ(view.size(QStringLiteral("imagePreviewPaneSquare")).width(),
                     std::min(0.68 * area.width(), 0.72 * std::max(area.height(), 210.0)));
}

} // namespace
} // namespace lumerant
