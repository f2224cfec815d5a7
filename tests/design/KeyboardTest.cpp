/*
 * Tests keyboard use of the design components at two levels. The row rules of MenuKeyRules and the
 * stateful MenuKeys are fed rows and keys directly. QML scenes in a ViewHarness are driven by keys
 * and clicks and read back through the window's active focus item and the ring's target. The
 * scenes cover menus, where the FocusRing goes and how big it is, where the keys land after
 * shortcuts, page loads, self-disabling buttons and closing pop-ups, and scrolling into view. The
 * last tests run keyboardFocusProblem and tabOrderProblems on scenes built to fail, so those
 * checkers are shown to speak up.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "design/KeyboardFocus.h"
#include "design/MenuKeys.h"
#include "support/views/KeyboardChecks.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

using Action = MenuKeyStep::Action;

// The ratio menu's shape: three titled groups of three, separators between them.
QList<MenuKeyRow> ratioRows()
{
    // Rows come out as header 0, options 1 to 3, separator 4, header 5, options 6 to 8, separator
    // 9, header 10, options 11 to 13: fourteen rows, nine of them choosable, which the index cases
    // below rely on.
    QList<MenuKeyRow> rows;
    for (const QStringList &group : {QStringList{QStringLiteral("1:1 · Square"), QStringLiteral("3:4 · Portrait"), QStringLiteral("4:5 · Social")},
                                     QStringList{QStringLiteral("16:9 · Wide"), QStringLiteral("16:10 · Desktop"), QStringLiteral("21:9 · Cinema")},
                                     QStringList{QStringLiteral("9:16 · Story"), QStringLiteral("9:19.5 · Phone"), QStringLiteral("9:20 · Tall")}}) {
        // A separator, an untitled row that cannot be chosen, goes before every group but the
        // first; the first group starts straight with its header, which is not choosable either.
        if (!rows.isEmpty())
            rows.append({QString(), false});
        rows.append({QStringLiteral("Group"), false});
        for (const QString &title : group)
            rows.append({title, true});
    }
    return rows;
}

TEST(MenuKeyRules, ArrowsHomeAndEndStepOverHeadersAndSeparatorsAndStopAtTheEnds)
{
    const QList<MenuKeyRow> rows = ratioRows();
    // highlighted is the row highlighted before the key, -1 for none; step is what the rules
    // should answer.
    struct Case
    {
        const char *name;
        int highlighted;
        int key;
        MenuKeyStep step;
    };
    // From 3, Down passes separator 4 and header 5 to reach option 6, and Up from 6 goes back the
    // same way; the ends hold at 1 and 13. A {} step is the answer for a key the rules leave
    // alone: Return with no highlight, Return on header 5, and Left.
    const QList<Case> cases{
        {"down from nothing takes the first option", -1, Qt::Key_Down, {Action::highlight, 1}},
        {"down steps over a separator and a header", 3, Qt::Key_Down, {Action::highlight, 6}},
        {"down on the last option stays", 13, Qt::Key_Down, {Action::highlight, 13}},
        {"up from nothing takes the last option", -1, Qt::Key_Up, {Action::highlight, 13}},
        {"up steps back over a header", 6, Qt::Key_Up, {Action::highlight, 3}},
        {"up on the first option stays", 1, Qt::Key_Up, {Action::highlight, 1}},
        {"home", 8, Qt::Key_Home, {Action::highlight, 1}},
        {"end", 2, Qt::Key_End, {Action::highlight, 13}},
        {"return chooses the highlighted option", 7, Qt::Key_Return, {Action::activate, 7}},
        {"enter too", 7, Qt::Key_Enter, {Action::activate, 7}},
        {"space too", 2, Qt::Key_Space, {Action::activate, 2}},
        {"return without a highlight does nothing", -1, Qt::Key_Return, {}},
        {"return on a header does nothing", 5, Qt::Key_Return, {}},
        {"escape closes", 3, Qt::Key_Escape, {Action::close, -1}},
        {"left is not the menu's", 3, Qt::Key_Left, {}},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE puts the case's name on any failure inside the loop, so one EXPECT serves
        // every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuKeyRules::step(rows, c.highlighted, c.key), c.step);
    }
    // With no rows at all Down still answers highlight, only with -1, as there is no option to
    // move to.
    EXPECT_EQ(MenuKeyRules::step({}, -1, Qt::Key_Down), (MenuKeyStep{Action::highlight, -1}));
}

TEST(MenuKeyRules, TypeAheadFindsTitlesByTheirFirstLettersAndCyclesOnARepeatedLetter)
{
    // Indices: 0 Apple, 1 Banana, 2 Berries (not choosable), 3 blueberry in lower case behind
    // leading blanks, 4 Cherry, 5 Bread; the B titles test skipping, case and blanks together.
    const QList<MenuKeyRow> rows{{QStringLiteral("Apple"), true},      {QStringLiteral("Banana"), true},
                                 {QStringLiteral("Berries"), false},   {QStringLiteral("  blueberry"), true},
                                 {QStringLiteral("Cherry"), true},     {QStringLiteral("Bread"), true}};
    // typed is the whole search so far, not one letter; row is the expected answer, -1 for no
    // match.
    struct Case
    {
        const char *name;
        int highlighted;
        const char *typed;
        int row;
    };
    // Traces: "b" from 1 starts after Banana, passes unchoosable Berries and lands on blueberry 3;
    // "br" from 3 no longer fits blueberry, so it moves on to Bread 5; "bb" counts as "b" again
    // from 3, passing Cherry to reach 5; "bbb" from 5 wraps past the end to Banana 1; "be" fits
    // only Berries, which cannot be chosen, so -1.
    const QList<Case> cases{
        {"a first letter, ignoring case", -1, "b", 1},
        {"a new search looks past the highlighted row", 1, "b", 3},
        {"titles match from their first non-blank character", 1, "B", 3},
        {"a longer search may stay on the highlighted row", 1, "ba", 1},
        {"a longer search moves on when it no longer matches", 3, "br", 5},
        {"a repeated letter cycles through its rows", 3, "bb", 5},
        {"and wraps around", 5, "bbb", 1},
        {"rows that cannot be chosen are passed over", -1, "be", -1},
        {"nothing matches", 0, "x", -1},
        {"nothing typed", 0, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuKeyRules::typeAhead(rows, c.highlighted, QString::fromUtf8(c.typed)), c.row);
    }
}

TEST(MenuKeys, LettersTypedInQuickSuccessionFormOneSearchAndAPauseStartsANewOne)
{
    // Rows as QML-style maps of kind and title: 0 "16:9", 1 "1:1", 2 a header "9 group", 3 "9:16".
    const QVariantList rows{QVariantMap{{"kind", "option"}, {"title", "16:9"}}, QVariantMap{{"kind", "option"}, {"title", "1:1"}},
                            QVariantMap{{"kind", "header"}, {"title", "9 group"}}, QVariantMap{{"kind", "option"}, {"title", "9:16"}}};
    MenuKeys keys;
    // An interval far longer than the test takes, so the next two presses join into one search.
    keys.setTypeAheadInterval(60'000);
    // "1" fits "16:9" first, at 0.
    EXPECT_TRUE(keys.press(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), rows));
    EXPECT_EQ(keys.highlighted(), 0);
    // The text ":" extends the search to "1:", which only "1:1" fits, moving the highlight to 1.
    EXPECT_TRUE(keys.press(Qt::Key_Colon, Qt::ShiftModifier, QStringLiteral(":"), rows));
    EXPECT_EQ(keys.highlighted(), 1) << "\"1:\" is the square";

    // With no time between searches, each letter starts one of its own.
    keys.setTypeAheadInterval(-1);
    // "9" on its own passes header 2, whose title also starts with 9, and takes option 3.
    EXPECT_TRUE(keys.press(Qt::Key_9, Qt::NoModifier, QStringLiteral("9"), rows));
    EXPECT_EQ(keys.highlighted(), 3);
    // "1" from 3 finds nothing after it and wraps to "16:9" at 0.
    EXPECT_TRUE(keys.press(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), rows));
    EXPECT_EQ(keys.highlighted(), 0);

    // Letters that match nothing stay in the menu; shortcuts with Ctrl or Alt are not the menu's.
    EXPECT_TRUE(keys.press(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"), rows));
    EXPECT_EQ(keys.highlighted(), 0);
    // false leaves Ctrl+Q to be handled outside the menu, and the highlight is not asked about.
    EXPECT_FALSE(keys.press(Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"), rows));
    // These rows carry only kind and title, no mark of a checked row, so checkedRow finds none.
    EXPECT_EQ(keys.checkedRow(rows), -1);
}

// The ratio button of the toolbar as a user of the keyboard meets it.
class MenuKeyboardTest : public ::testing::Test
{
protected:
    // The scene holds two menus: the ratio button, bound to the root's ratio and writing each
    // choice back to it, and a Commands button that pops a four-item PopupMenu whose third item,
    // Rename, is disabled and whose others write command.
    void SetUp() override
    {
        view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                        "Item { width: 500; height: 600\n"
                        "  property string ratio: 'square'\n"
                        "  property string command\n"
                        "  AspectRatioMenuButton { objectName: 'ratioButton'; x: 20; y: 20; width: 190; height: 26\n"
                        "    selection: parent.ratio; onChose: value => parent.ratio = value }\n"
                        "  Button { id: commands; objectName: 'commandsButton'; x: 260; y: 20; text: 'Commands'\n"
                        "    onClicked: menu.popup(commands, 0, commands.height) }\n"
                        "  PopupMenu { id: menu; objectName: 'commandMenu'\n"
                        "    PopupMenuItem { text: 'Open'; onTriggered: command = 'open' }\n"
                        "    PopupMenuItem { text: 'Reveal'; onTriggered: command = 'reveal' }\n"
                        "    PopupMenuItem { text: 'Rename'; enabled: false }\n"
                        "    PopupMenuItem { text: 'Remove'; onTriggered: command = 'remove' }\n"
                        "  }\n"
                        "  FocusRing {}\n"
                        "}\n");
    }

    // The ratio value the menu last wrote, for example "threeFour" once the 3:4 row is chosen.
    QString ratio() const { return view.root()->property("ratio").toString(); }
    QQuickItem *focused() const { return view.window()->activeFocusItem(); }

    // A choice menu is a pop-up, not an item; it goes when it closes.
    bool menuOpen() const
    {
        // A null result, once the menu is gone, reads as closed.
        const QObject *menu = view.findObject(QStringLiteral("choiceMenu"));
        return menu && menu->property("opened").toBool();
    }

    void openRatioMenu()
    {
        // TabFocusReason makes the focus look keyboard-given, as it would after Tab, before Space
        // opens the menu.
        view.find(QStringLiteral("ratioButton"))->forceActiveFocus(Qt::TabFocusReason);
        view.pressKey(Qt::Key_Space);
        ASSERT_TRUE(menuOpen());
    }

    void type(const QString &text)
    {
        // Each character goes as Key_unknown carrying just its text, so type-ahead works from the
        // text alone; all are sent back to back before one settle.
        for (const QChar letter : text)
            QTest::sendKeyEvent(QTest::Click, view.window(), Qt::Key_unknown, QString(letter), Qt::NoModifier);
        view.settle();
    }

    // Sized to the scene's 500 by 600 root so every control sits inside the window.
    test::ViewHarness view{QSize(500, 600)};
};

TEST_F(MenuKeyboardTest, TheRatioMenuOpensOnItsCheckedRowAndArrowsAndReturnPickAnotherRatio)
{
    openRatioMenu();
    // The checked square is highlighted and holds the focus, where a screen reader reads it.
    EXPECT_EQ(focused()->objectName(), QStringLiteral("choiceMenuRow1"));
    // Down from the square's row 1 takes row 2, the 3:4 option, which Return then chooses.
    view.pressKey(Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("choiceMenuRow2"));
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(ratio(), QStringLiteral("threeFour"));
    EXPECT_FALSE(menuOpen());
    EXPECT_EQ(focused(), view.find(QStringLiteral("ratioButton"))) << "the focus goes back to the button";

    openRatioMenu();
    // End goes to row 13, the last option, 9:20, whose value is nineTwenty.
    view.pressKey(Qt::Key_End);
    view.pressKey(Qt::Key_Space);
    EXPECT_EQ(ratio(), QStringLiteral("nineTwenty"));

    openRatioMenu();
    // "16" fits both 16:9 (row 6) and 16:10 (row 7); the search starts past the highlighted row
    // 13, wraps round and takes 6 first.
    type(QStringLiteral("16"));
    EXPECT_EQ(focused()->objectName(), QStringLiteral("choiceMenuRow6")) << "16:9, the first ratio from \"16\"";
    // Home jumps to row 1 whatever the search left highlighted.
    view.pressKey(Qt::Key_Home);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("choiceMenuRow1"));
    view.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(menuOpen());
    EXPECT_EQ(ratio(), QStringLiteral("nineTwenty")) << "Escape chooses nothing";
}

TEST_F(MenuKeyboardTest, ACommandMenuTakesHomeEndAndTypeAheadBesidesItsArrows)
{
    // The PopupMenu is found as a plain object and read through its visible and currentIndex
    // properties; currentIndex counts every item, the disabled Rename at 2 included.
    QObject *menu = view.findObject(QStringLiteral("commandMenu"));
    view.find(QStringLiteral("commandsButton"))->forceActiveFocus(Qt::TabFocusReason);
    // The button's click handler pops the menu under itself, so Return on the focused button opens
    // it.
    view.pressKey(Qt::Key_Return);
    ASSERT_TRUE(menu->property("visible").toBool()) << "Return presses the focused button";
    // End and Home go to items 3 and 0, the last and first enabled ones.
    view.pressKey(Qt::Key_End);
    EXPECT_EQ(menu->property("currentIndex").toInt(), 3);
    view.pressKey(Qt::Key_Home);
    EXPECT_EQ(menu->property("currentIndex").toInt(), 0);
    // The three type calls make one search, "rem": "m" alone fits no title, so reaching Remove at
    // 3 shows the letters were joined.
    type(QStringLiteral("r"));
    EXPECT_EQ(menu->property("currentIndex").toInt(), 1);
    type(QStringLiteral("e"));
    EXPECT_EQ(menu->property("currentIndex").toInt(), 1) << "\"re\" still matches Reveal";
    type(QStringLiteral("m"));
    EXPECT_EQ(menu->property("currentIndex").toInt(), 3) << "\"rem\": the disabled Rename is passed over";
    // Return triggers Remove, which writes "remove" into the root's command, and the menu closes.
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(view.root()->property("command").toString(), QStringLiteral("remove"));
    EXPECT_FALSE(menu->property("visible").toBool());
}

TEST(KeyboardFocus, RingsATabStopWhileTheUserMovesByKeyboardAndATextFieldAlways)
{
    test::ViewHarness view;
    view.loadSource("import QtQuick\nimport QtQuick.Controls\n"
                    "Item { Button { objectName: 'button' } Item { objectName: 'plain' }\n"
                    "  TextField { objectName: 'field' } TextField { objectName: 'readOnly'; readOnly: true }\n"
                    "  Button { objectName: 'hidden'; visible: false } Button { objectName: 'clickOnly'; focusPolicy: Qt.ClickFocus } }\n");
    // byKeyboard says whether the focus came by keyboard; rings is the expected answer.
    struct Case
    {
        const char *name;
        bool byKeyboard;
        bool rings;
    };
    // A button rings only when reached by keyboard; an editable field rings either way; a
    // read-only field behaves like a button; a plain Item, an invisible button and a click-only
    // button never ring.
    const QList<Case> cases{
        {"button", true, true},    {"button", false, false},  {"field", false, true}, {"readOnly", true, true}, {"readOnly", false, false},
        {"plain", true, false},    {"hidden", true, false},   {"clickOnly", true, false},
    };
    for (const Case &c : cases) {
        // Each name carries its mode, since some controls appear twice.
        SCOPED_TRACE(std::string(c.name) + (c.byKeyboard ? " by keyboard" : " by mouse"));
        EXPECT_EQ(KeyboardFocus::rings(view.find(QString::fromLatin1(c.name)), c.byKeyboard), c.rings);
    }
    // No item at all never rings, even by keyboard.
    EXPECT_FALSE(KeyboardFocus::rings(nullptr, true));
}

// Loads one scene per test, in the appearance given, and reads where the FocusRing is.
class FocusRingTest : public ::testing::Test
{
protected:
    // The scene: a row of three kinds of control (a bordered button adding 1 to presses, a primary
    // button, a PressArea adding 10), a text editor in a ScrollView on a rounded card, a plain
    // Last button, one placed on half pixels, and a PressArea filling a clipped card.
    void load(const char *appearance)
    {
        // Set before loading, so the scene's Theme colours come out in this appearance from the
        // start.
        view.stores().setAppearance(QString::fromLatin1(appearance));
        view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                        "Rectangle { width: 500; height: 300; color: Theme.colors.windowBackground\n"
                        "  property int presses: 0\n"
                        "  Row { x: 20; y: 20; spacing: 12\n"
                        "    BorderedButton { objectName: 'first'; text: 'First'; onClicked: presses++ }\n"
                        "    PrimaryButton { objectName: 'second'; text: 'Second' }\n"
                        "    PressArea { objectName: 'area'; anchors.fill: undefined; width: 60; height: 30; onClicked: presses += 10 }\n"
                        "  }\n"
                        "  Rectangle { x: 20; y: 80; width: 300; height: 80; radius: 12; color: Theme.colors.textBackground\n"
                        "    ScrollView { objectName: 'editorScroll'; anchors.fill: parent; anchors.margins: 2\n"
                        "      PlainTextArea { objectName: 'editor' } } }\n"
                        "  Button { objectName: 'last'; x: 20; y: 200; text: 'Last' }\n"
                        // Between whole pixels, as a row of labels may place a button.
                        "  Button { objectName: 'offPixel'; x: 120.5; y: 200.5; text: 'Half' }\n"
                        // An area that fills a clipping card: no room around it.
                        "  Rectangle { x: 360; y: 80; width: 120; height: 100; radius: 12; clip: true; color: Theme.colors.textBackground\n"
                        "    PressArea { objectName: 'cardArea' } }\n"
                        "  FocusRing {}\n"
                        "}\n");
    }

    // The item the ring is drawn round, read from the ring's target property; null once the ring
    // is put away.
    QQuickItem *ringTarget() const
    {
        return view.property(QStringLiteral("focusRing"), "target").value<QQuickItem *>();
    }

    // Matches the scene's 500 by 300 root.
    test::ViewHarness view{QSize(500, 300)};
};

TEST_F(FocusRingTest, TheRingFollowsTabAndGoesWithAClick)
{
    load("light");
    // Focus placed on first as if by Tab, so the Tab press that follows counts as keyboard
    // movement.
    view.find(QStringLiteral("first"))->forceActiveFocus(Qt::TabFocusReason);
    view.pressKey(Qt::Key_Tab);
    QQuickItem *second = view.find(QStringLiteral("second"));
    EXPECT_EQ(ringTarget(), second);
    const QQuickItem *ring = view.find(QStringLiteral("focusRing"));
    EXPECT_TRUE(ring->isVisible());
    // The ring's scene box is the button's grown by 3 on every side: a 100 by 30 button gives a
    // 106 by 36 ring starting 3 pixels up and left of it.
    EXPECT_EQ(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())),
              second->mapRectToScene(QRectF(0, 0, second->width(), second->height())).adjusted(-3, -3, 3, 3));

    // A mouse click moves the focus to last and drops the ring, both its target and its
    // visibility.
    view.click(QStringLiteral("last"));
    EXPECT_EQ(ringTarget(), nullptr) << "a click puts the ring away";
    EXPECT_FALSE(ring->isVisible());
    // Tab then counts as keyboard movement again, and the ring comes back on whatever Tab reaches.
    view.pressKey(Qt::Key_Tab);
    EXPECT_NE(ringTarget(), nullptr) << "the next key brings it back";
}

// A click inside a pop-up puts the ring away as one anywhere else does, also where the window made
// its first pop-up only after the ring was there: Qt Quick Controls' overlay, made with that
// pop-up, takes the window's presses while one is open.
TEST(KeyboardFocus, AClickInAPopupMadeAfterTheRingPutsTheRingAway)
{
    test::ViewHarness view(QSize(400, 300));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { width: 400; height: 300\n"
                    "  FocusRing { objectName: 'focusRing' }\n"
                    "  Button { id: opener; objectName: 'opener'; text: 'Open'\n"
                    "    onClicked: menu.createObject(opener).open() }\n"
                    "  Component { id: menu\n"
                    "    Popup { y: 40; width: 200; height: 120; closePolicy: Popup.NoAutoClose\n"
                    "      Button { objectName: 'inPopup'; text: 'Inside'; focus: true } } } }\n");
    // The ring's objectName is set in this scene, so the same property read works without a
    // fixture.
    const auto ringTarget = [&view] { return view.property(QStringLiteral("focusRing"), "target").value<QQuickItem *>(); };
    view.find(QStringLiteral("opener"))->forceActiveFocus(Qt::TabFocusReason);
    // Space opens the pop-up from a keyboard-focused button; its inner button takes the focus
    // through focus: true.
    view.pressKey(Qt::Key_Space);
    ASSERT_TRUE(view.isVisible(QStringLiteral("inPopup")));
    EXPECT_NE(ringTarget(), nullptr) << "opened by a key, the pop-up's keys are ringed";
    // NoAutoClose keeps the pop-up open through the click, so the ring is checked while the pop-up
    // is still up.
    view.click(QStringLiteral("inPopup"));
    // The click must still move the focus onto inPopup; only the ring goes.
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("inPopup")));
    EXPECT_EQ(ringTarget(), nullptr);
}

// A shortcut (Ctrl+1, to a page) is taken before the window sees its key: after a click, the
// control it gives the focus to is still reached by keyboard, and ringed; a click puts the ring
// away again.
TEST(KeyboardFocus, AShortcutAfterAClickRingsWhereItLands)
{
    test::ViewHarness view(QSize(300, 200));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { width: 300; height: 200\n"
                    "  Button { objectName: 'start'; text: 'Start' }\n"
                    "  Button { id: page; objectName: 'page'; y: 80; text: 'Page'; focusPolicy: Qt.TabFocus }\n"
                    "  Shortcut { sequence: 'Ctrl+1'; context: Qt.ApplicationShortcut; onActivated: page.forceActiveFocus() }\n"
                    "  FocusRing { id: ring; objectName: 'focusRing' } }\n");
    const auto ringTarget = [&view] { return view.property(QStringLiteral("focusRing"), "target").value<QQuickItem *>(); };
    // Two rounds: in the second the click has to put away the ring the first shortcut brought,
    // then the shortcut has to bring it back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        view.click(QStringLiteral("start"));
        ASSERT_EQ(ringTarget(), nullptr);
        // The Shortcut calls forceActiveFocus() with no reason, so the ring can only come from the
        // focus change following a key press.
        view.pressKey(Qt::Key_1, Qt::ControlModifier);
        EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("page")));
        EXPECT_EQ(ringTarget(), view.find(QStringLiteral("page")));
    }
}

// A page that comes by shortcut takes the keys the page before it had, ringed: where it gave them
// as it was made (a card that takes the focus as it appears), else on its first control, from
// where Tab goes on inside it. Keys on a control outside the page, or in a pop-up, stay there.
TEST(KeyboardFocus, APageThatComesTakesTheKeysThePageBeforeItHad)
{
    test::ViewHarness view(QSize(400, 300));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { width: 400; height: 300\n"
                    "  Button { objectName: 'outside'; text: 'Outside' }\n"
                    "  Component { id: plain; Column { y: 60; Text { text: 'Title' } Button { objectName: 'first'; text: 'First' }\n"
                    "    Button { objectName: 'second'; text: 'Second' } } }\n"
                    "  Component { id: card; Column { y: 60; Button { objectName: 'before'; text: 'Before' }\n"
                    "    Rectangle { objectName: 'card'; width: 80; height: 40; activeFocusOnTab: true\n"
                    "      Component.onCompleted: forceActiveFocus() } } }\n"
                    "  Loader { id: pages; onLoaded: ring.land(item) }\n"
                    "  Shortcut { sequences: ['Ctrl+1']; context: Qt.ApplicationShortcut; onActivated: pages.sourceComponent = plain }\n"
                    "  Shortcut { sequences: ['Ctrl+2']; context: Qt.ApplicationShortcut; onActivated: pages.sourceComponent = card }\n"
                    "  Popup { id: popup; objectName: 'popup'; y: 200; focus: true; Button { objectName: 'inPopup'; focus: true } }\n"
                    "  FocusRing { id: ring; objectName: 'focusRing' } }\n");
    const auto focused = [&view] { return view.window()->activeFocusItem(); };
    const auto ringTarget = [&view] { return view.property(QStringLiteral("focusRing"), "target").value<QQuickItem *>(); };
    struct Step
    {
        const char *clicked;
        int key;
        const char *lands;
    };
    // With nothing clicked, Ctrl+1 lands on the plain page's first button; after a click on its
    // second, Ctrl+2 loads the card page, whose card took the focus as it was completed; after a
    // click on the card, Ctrl+1 lands on first again; after a click on Outside, Ctrl+1 leaves the
    // focus there as it is not in the page.
    for (const Step &step : {Step{nullptr, Qt::Key_1, "first"}, Step{"second", Qt::Key_2, "card"}, Step{"card", Qt::Key_1, "first"},
                             Step{"second", Qt::Key_2, "card"}, Step{"outside", Qt::Key_1, "outside"}}) {
        SCOPED_TRACE(step.lands);
        // A click first, so the keys were last given by the pointer and the ring is down before
        // the shortcut.
        if (step.clicked)
            view.click(QString::fromLatin1(step.clicked));
        view.pressKey(step.key, Qt::ControlModifier);
        EXPECT_EQ(focused(), view.find(QString::fromLatin1(step.lands)));
        EXPECT_EQ(ringTarget(), view.find(QString::fromLatin1(step.lands)));
        // lands is a const char pointer; string_view makes this a text comparison rather than a
        // pointer one.
        if (step.lands == std::string_view("first")) {
            // Only the plain page has a second button after first to Tab to.
            view.pressKey(Qt::Key_Tab);
            EXPECT_EQ(focused(), view.find(QStringLiteral("second"))) << "Tab goes on inside the page";
        }
    }

    // Ctrl+2 swaps in the card page before the pop-up opens, so the next shortcut has a page to
    // replace.
    view.pressKey(Qt::Key_2, Qt::ControlModifier);
    // The Popup is a QObject rather than a QQuickItem, so open() is called through the meta-object
    // system; settle lets it finish opening.
    QMetaObject::invokeMethod(view.findObject(QStringLiteral("popup")), "open");
    view.settle();
    ASSERT_EQ(focused(), view.find(QStringLiteral("inPopup")));
    // Ctrl+1 loads the plain page under the open pop-up, whose inner button keeps the keys.
    view.pressKey(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(focused(), view.find(QStringLiteral("inPopup"))) << "the pop-up keeps the keys";
}

TEST_F(FocusRingTest, ReturnAndSpacePressTheFocusedButtonOrArea)
{
    load("light");
    // Keys are sent to first, the bordered button that adds 1 to presses.
    view.find(QStringLiteral("first"))->forceActiveFocus(Qt::TabFocusReason);
    view.pressKey(Qt::Key_Return);
    view.pressKey(Qt::Key_Space);
    // The keypad's Enter, arriving with KeypadModifier, presses too: three presses give 3.
    view.pressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(view.root()->property("presses").toInt(), 3);
    // Two Tabs go from first through second to the PressArea, which adds 10, so one Return gives
    // 13.
    view.pressKey(Qt::Key_Tab);
    view.pressKey(Qt::Key_Tab);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("area")));
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(view.root()->property("presses").toInt(), 13);
}

// A button that disables itself when pressed (Pause) leaves the keys with the next control (Resume,
// enabled by the same press), not with the scope around them, from where Tab starts over.
TEST(KeyboardFocus, AButtonThatDisablesItselfPassesTheFocusOnToTheNextControl)
{
    test::ViewHarness view{QSize(400, 100)};
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { width: 400; height: 100\n"
                    "  Button { objectName: 'before'; text: 'Before' }\n"
                    "  Loader { x: 100; sourceComponent: Row {\n"
                    "    Button { id: pause; objectName: 'pause'; text: 'Pause'; onClicked: enabled = false }\n"
                    "    Button { objectName: 'resume'; text: 'Resume'; enabled: !pause.enabled; onClicked: pause.enabled = true }\n"
                    "    Button { objectName: 'stop'; text: 'Stop' }\n"
                    "  } }\n"
                    "  FocusRing {}\n"
                    "}\n");
    // Focus on Pause by Tab reason; Return clicks it, which disables it and enables Resume at
    // once.
    view.find(QStringLiteral("pause"))->forceActiveFocus(Qt::TabFocusReason);
    view.pressKey(Qt::Key_Return);
    // Resume, the next control, gets the keys rather than the Loader or the Row around them.
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("resume")));
    // Space on Resume enables Pause and disables Resume; the keys go on forward to Stop, not back
    // to Pause.
    view.pressKey(Qt::Key_Space);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("stop"))) << "Resume passes it on in turn";
}

TEST_F(FocusRingTest, TheEditorTakesNoTabCharactersAndItsRingGoesRoundItsVisibleBox)
{
    load("light");
    // Typing gives the editor the focus and, as a text field, the ring.
    view.typeText(QStringLiteral("editor"), QStringLiteral("soft light"));
    EXPECT_EQ(ringTarget(), view.find(QStringLiteral("editor")));
    // The ring sits inside the ScrollView, so it goes round the editor's visible box rather than
    // its whole text area.
    EXPECT_EQ(view.property(QStringLiteral("focusRing"), "parent").value<QQuickItem *>(), view.find(QStringLiteral("editorScroll")));
    // Tab moves on to last instead of being typed into the editor.
    view.pressKey(Qt::Key_Tab);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("last")));
    // Shift+Backtab comes back to the editor, and Shift with Key_Tab, the other form the same keys
    // can arrive in, goes on back to area.
    view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("editor")));
    view.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("area")));
    // The text is unchanged, so neither Tab press added a tab character.
    EXPECT_EQ(view.text(QStringLiteral("editor")), QStringLiteral("soft light"));
}

TEST(FocusRingScrolling, TabScrollsTheFocusedControlWholeIntoViewAndAClickScrollsNothing)
{
    test::ViewHarness view(QSize(300, 200));
    // Column layout, each button 40 high with 80 between: top at 10, middle at 130, a 300-high
    // spacer at 250, bottom at 630; the page shows 150 of a 680 content height.
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item {\n"
                    "  Flickable { objectName: 'page'; width: 300; height: 150; contentHeight: column.height + 20; clip: true\n"
                    "    Column { id: column; x: 10; y: 10; spacing: 80\n"
                    "      Button { objectName: 'top'; text: 'Top'; height: 40 }\n"
                    "      Button { objectName: 'middle'; text: 'Middle'; height: 40 }\n"
                    "      Item { width: 1; height: 300 }\n"
                    "      Button { objectName: 'bottom'; text: 'Bottom'; height: 40 } } }\n"
                    "  FocusRing {} }\n");
    QQuickItem *page = view.find(QStringLiteral("page"));
    // Whether the control shows whole in the page's view, with the ring's 3 pixels around it.
    const auto shownWhole = [&](const char *name) {
        const QQuickItem *control = view.find(QString::fromLatin1(name));
        const QRectF box = control->mapRectToItem(page, QRectF(0, 0, control->width(), control->height())).adjusted(-3, -3, 3, 3);
        return QRectF(0, 0, page->width(), page->height()).contains(box);
    };
    ASSERT_TRUE(shownWhole("top"));
    ASSERT_FALSE(shownWhole("middle")) << "the fixture starts with the middle button cut by the page's edge";

    // Clicking middle gives it the focus but, as it came by the pointer, must not scroll.
    view.click(QStringLiteral("middle"));
    EXPECT_EQ(page->property("contentY").toReal(), 0) << "a click leaves the page where the user put it";

    // From top by Tab reason, each Tab has to scroll until the control and its 3 ring pixels show
    // whole.
    view.find(QStringLiteral("top"))->forceActiveFocus(Qt::TabFocusReason);
    for (const char *name : {"middle", "bottom"}) {
        view.pressKey(Qt::Key_Tab);
        EXPECT_TRUE(shownWhole(name)) << name;
    }
    // Bottom ends at 630 + 40 = 670, plus 3 of ring is 673; minus the 150 of view leaves 523, the
    // least contentY that shows it.
    EXPECT_EQ(page->property("contentY").toReal(), 630 + 40 + 3 - 150) << "just far enough for the bottom button's ring";
    view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    // Middle's ring starts at 130 − 3 = 127; scrolling up to that and no further shows it whole.
    EXPECT_EQ(page->property("contentY").toReal(), 130 - 3) << "back just far enough for the middle one";
}

TEST(FocusRingPointer, AKeyPutsAwayWhatThePointerHoversUntilItMovesAgain)
{
    test::ViewHarness view(QSize(300, 200));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item {\n"
                    "  Button { objectName: 'first'; text: 'First' }\n"
                    "  Button { objectName: 'second'; y: 60; text: 'Second'; HoverTip { objectName: 'tip'; text: 'Second tip' } }\n"
                    "  FocusRing {} }\n");
    // With the pointer over it, the tip shows before any key is pressed.
    view.hover(QStringLiteral("tip"));
    ASSERT_TRUE(view.property(QStringLiteral("tip"), "showing").toBool());
    view.find(QStringLiteral("second"))->forceActiveFocus(Qt::TabFocusReason);
    // Shift+Backtab moves the focus from second back to first; the key press alone hides the tip
    // and drops second's hover state, though the pointer has not moved.
    view.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(view.property(QStringLiteral("tip"), "showing").toBool()) << "the tip would lie over the ring the keys move";
    EXPECT_FALSE(view.property(QStringLiteral("second"), "hovered").toBool());
    // Another key, a lone Shift, comes before the pointer moves; only the move below is expected
    // to bring the tip back.
    view.pressKey(Qt::Key_Shift);
    const QQuickItem *second = view.find(QStringLiteral("second"));
    // A point inside second, 2 pixels right of its centre, so the pointer moves while staying over
    // the button.
    QTest::mouseMove(view.window(), second->mapToScene(QPointF(second->width() / 2 + 2, second->height() / 2)).toPoint());
    view.settle();
    EXPECT_TRUE(view.property(QStringLiteral("tip"), "showing").toBool()) << "the pointer moving brings it back";
}

// The FocusRingTest scene, run once per appearance.
class FocusRingAppearanceTest : public FocusRingTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(FocusRingAppearanceTest, FocusIsDrawnAtThreeToOneOnEveryKindOfControl)
{
    load(GetParam());
    // Every kind of control in the scene, the half-pixel button and the card-filling area among
    // them; keyboardFocusProblem answers an empty string when it finds nothing wrong, and
    // std::string makes a failure print its text.
    for (const char *name : {"first", "second", "area", "editor", "last", "offPixel", "cardArea"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::keyboardFocusProblem(view, view.find(QString::fromLatin1(name))).toStdString(), "");
    }
    // A picture of each appearance is kept, named focus-ring-light or focus-ring-dark.
    view.savePng(QStringLiteral("focus-ring-") + QString::fromLatin1(GetParam()));
    // The five controls in the order Tab should reach them; an empty list means tabOrderProblems
    // found nothing.
    EXPECT_EQ(test::tabOrderProblems(view, {view.find(QStringLiteral("first")), view.find(QStringLiteral("second")),
                                            view.find(QStringLiteral("area")), view.find(QStringLiteral("editor")),
                                            view.find(QStringLiteral("last"))}),
              QStringList());
}

TEST_P(FocusRingAppearanceTest, FocusIsDrawnOnTheButtonsOfAnInWindowDialog)
{
    // This test builds its own scene instead of calling load, with the appearance set first as
    // load does.
    view.stores().setAppearance(QString::fromLatin1(GetParam()));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Rectangle { width: 500; height: 300; color: Theme.colors.windowBackground\n"
                    "  Item { objectName: 'page'; x: 100; width: 400; height: 300\n"
                    "    Button { objectName: 'pageButton'; text: 'Page' }\n"
                    "    InWindowDialog { objectName: 'dialog'; title: 'Clear history?'; primaryTitle: 'Clear'\n"
                    "      primaryIsDestructive: true; secondaryTitle: 'Cancel' } }\n"
                    "  FocusRing {}\n"
                    "}\n");
    // The page button holds keyboard focus before the dialog is presented.
    view.find(QStringLiteral("pageButton"))->forceActiveFocus(Qt::TabFocusReason);
    // The names checked below are those of the dialog's own two buttons, shown once presented is
    // set.
    view.find(QStringLiteral("dialog"))->setProperty("presented", true);
    view.settle();
    for (const char *name : {"inWindowDialogPrimary", "inWindowDialogSecondary"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::keyboardFocusProblem(view, view.find(QString::fromLatin1(name))).toStdString(), "");
    }
    view.savePng(QStringLiteral("focus-ring-dialog-") + QString::fromLatin1(GetParam()));
}

// Each test of the suite runs in both appearances.
INSTANTIATE_TEST_SUITE_P(Appearances, FocusRingAppearanceTest, ::testing::Values("light", "dark"));

// A sheet takes the focus from the control that opened it, onto its first control, and gives it
// back to that control when it closes; one opened over it gives it back to the sheet's control.
TEST(DialogStackFocus, APopupGivesTheFocusBackToTheControlThatOpenedIt)
{
    test::ViewHarness view(QSize(500, 300));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item {\n"
                    "  component Sheet: Popup { id: sheet; modal: true; focus: true; width: 200; height: 100\n"
                    "    closePolicy: Popup.NoAutoClose\n"
                    "    onAboutToShow: DialogStack.present(sheet)\n"
                    "    onOpened: contentItem.forceActiveFocus()\n"
                    "    onClosed: DialogStack.dismiss(sheet) }\n"
                    "  Button { objectName: 'opener'; text: 'Open'; onClicked: outer.open() }\n"
                    "  Sheet { id: outer; objectName: 'outer'\n"
                    "    contentItem: Button { objectName: 'outerButton'; text: 'More'; onClicked: inner.open() } }\n"
                    "  Sheet { id: inner; objectName: 'inner'; x: 100; y: 100\n"
                    "    contentItem: Button { objectName: 'innerButton'; text: 'Done' } } }\n");
    const auto focused = [&view] { return view.window()->activeFocusItem(); };
    // Opener focused by Tab reason; Space opens the outer sheet, whose onOpened moves the keys to
    // its button.
    view.find(QStringLiteral("opener"))->forceActiveFocus(Qt::TabFocusReason);
    view.pressKey(Qt::Key_Space);
    ASSERT_EQ(focused(), view.find(QStringLiteral("outerButton")));
    // Space on outerButton opens inner over it, which DialogStack also records at aboutToShow.
    view.pressKey(Qt::Key_Space);
    ASSERT_EQ(focused(), view.find(QStringLiteral("innerButton")));
    // Closing inner sends the keys back to outerButton, the control that opened it, not to opener.
    QMetaObject::invokeMethod(view.findObject(QStringLiteral("inner")), "close");
    view.settle();
    EXPECT_EQ(focused(), view.find(QStringLiteral("outerButton")));
    // Closing outer then returns them to opener.
    QMetaObject::invokeMethod(view.findObject(QStringLiteral("outer")), "close");
    view.settle();
    EXPECT_EQ(focused(), view.find(QStringLiteral("opener")));
}

TEST(KeyboardChecks, FindAnUndrawnFocusAndATabOrderAgainstTheRow)
{
    test::ViewHarness view(QSize(400, 200));
    // A scene built to fail: white buttons on white with no FocusRing, so a's focus shows nothing;
    // a right-to-left row that puts b left of a; and c, which takes focus by click only.
    view.loadSource("import QtQuick\nimport QtQuick.Controls\n"
                    "Rectangle { color: 'white'\n"
                    "  Row { x: 20; y: 20; spacing: 10; layoutDirection: Qt.RightToLeft\n"
                    "    Button { objectName: 'a'; text: 'A'; background: Rectangle { color: 'white' } }\n"
                    "    Button { objectName: 'b'; text: 'B'; background: Rectangle { color: 'white' } } }\n"
                    "  Button { objectName: 'c'; y: 100; text: 'C'; focusPolicy: Qt.ClickFocus } }\n");
    // Any non-empty answer counts as a found fault.
    EXPECT_NE(test::keyboardFocusProblem(view, view.find(QStringLiteral("a"))), QString());
    // Order a, b, c as asked; two problems are expected: one that Tab never stops at c, one whose
    // wording contains "back to", from the reversed row.
    const QStringList problems = test::tabOrderProblems(view, {view.find(QStringLiteral("a")), view.find(QStringLiteral("b")),
                                                               view.find(QStringLiteral("c"))});
    EXPECT_EQ(problems.size(), 2) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QLatin1String("Tab never stops at")));
    EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QLatin1String("back to")));
}

// One way of setting the grid cards' focus policies, and whether tabOrderProblems should report a
// missed stop.
struct CardGroupCase
{
    const char *name;
    // The focus policy of each card's button, as QML.
    const char *policy;
    // True where Tab should miss the current card, so a "Tab never stops at" problem must appear.
    bool flagged;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CardGroupCase &row, std::ostream *out)
{
    *out << row.name;
}

class KeyboardChecksCards : public ::testing::TestWithParam<CardGroupCase>
{
};

// A grid whose cards the arrows move through is one Tab stop: the current card's button, the
// others reached by the arrows or a click. A stop on any other card, or on none, is a fault.
TEST_P(KeyboardChecksCards, TabStopsAtTheGridsCurrentCardOnly)
{
    // The case's policy text goes into every card's focusPolicy through arg; the grid has six
    // cards with currentIndex 2.
    test::ViewHarness view(QSize(400, 300));
    view.loadSource(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                   "Item {\n"
                                   "  Button { objectName: 'before'; text: 'Before' }\n"
                                   "  GridView { objectName: 'grid'; y: 50; width: 400; height: 200; cellWidth: 100; cellHeight: 50\n"
                                   "    model: 6; currentIndex: 2\n"
                                   "    delegate: FocusScope { required property int index; width: 100; height: 50\n"
                                   "      Button { objectName: 'card' + parent.index; text: parent.index\n"
                                   "        focusPolicy: %1 } } }\n"
                                   "  Button { objectName: 'after'; y: 260; text: 'After' } }\n")
                        .arg(QString::fromLatin1(GetParam().policy))
                        .toUtf8());
    // The order checked: before, card0 to card5, after.
    QList<QQuickItem *> controls{view.find(QStringLiteral("before"))};
    for (int card = 0; card < 6; ++card)
        controls.append(view.find(QStringLiteral("card%1").arg(card)));
    controls.append(view.find(QStringLiteral("after")));
    const QStringList problems = test::tabOrderProblems(view, controls);
    // Whether the missed-stop problem appears must match flagged; where it must not appear, no
    // problem of any kind may.
    EXPECT_EQ(problems.join(QLatin1Char('\n')).contains(QLatin1String("Tab never stops at")), GetParam().flagged)
        << problems.join(QLatin1Char('\n')).toStdString();
    if (!GetParam().flagged) {
        EXPECT_EQ(problems, QStringList());
    }
}

// Card 2, the current one, as the only Tab stop passes, whether it takes clicks too or Tab only; a
// stop on card 0 instead, or on no card, is flagged. Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(
    Policies, KeyboardChecksCards,
    ::testing::Values(CardGroupCase{"currentCard", "parent.GridView.isCurrentItem ? Qt.StrongFocus : Qt.ClickFocus", false},
                      CardGroupCase{"currentCardNoClick", "parent.GridView.isCurrentItem ? Qt.TabFocus : Qt.NoFocus", false},
                      CardGroupCase{"firstNotCurrent", "parent.index === 0 ? Qt.StrongFocus : Qt.ClickFocus", true},
                      CardGroupCase{"noCard", "Qt.ClickFocus", true}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace lumerant
