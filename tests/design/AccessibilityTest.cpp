/*
 * Tests what assistive technology reads from the design components and from Qt Quick controls.
 * Each test loads QML into a ViewHarness with accessibility on and fetches the accessibility node
 * of items by objectName. It then compares the node's role, name and state, often together with
 * the test helpers' mismatch checks, which return an empty string when a control reads as it is
 * drawn. nodeOf and nameOf do the lookups, and StateChanges captures enabled-state announcements
 * while it lives. Several tests also press entries through the action interface, as a screen
 * reader would.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QAccessible>
#include <QQuickItem>

#include "design/AccessiblePopup.h"
#include "localisation/AspectRatioTitles.h"
#include "localisation/Localizer.h"
#include "support/views/AccessibleState.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

QAccessibleInterface *nodeOf(test::ViewHarness &view, const char *objectName)
{
    // find gives null for an unknown name, so nodeOf returns null rather than querying a missing
    // item.
    QQuickItem *item = view.find(QString::fromLatin1(objectName));
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

QString nameOf(test::ViewHarness &view, const char *objectName)
{
    QAccessibleInterface *node = nodeOf(view, objectName);
    // A missing node yields a placeholder name, so an equality check fails with readable output
    // instead of dereferencing null.
    return node ? node->text(QAccessible::Name) : QStringLiteral("<no node>");
}

// The objects whose enabled state was announced, while it lives.
class StateChanges
{
public:
    // This installs record as Qt's accessibility update handler for as long as the object lives,
    // and the destructor removes it by passing nullptr. Copying is deleted so that no second
    // instance can remove the handler the first relies on.
    StateChanges() { QAccessible::installUpdateHandler(record); }
    ~StateChanges() { QAccessible::installUpdateHandler(nullptr); }
    StateChanges(const StateChanges &) = delete;
    StateChanges &operator=(const StateChanges &) = delete;

    // The list is static because the handler is a plain function with no instance. Tests clear it
    // before they record.
    static inline QList<QObject *> announced;

private:
    static void record(QAccessibleEvent *event)
    {
        // Only state changes whose changed set includes disabled are kept, so enabling a control
        // records its object.
        if (event->type() == QAccessible::StateChanged
            && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().disabled)
            announced.append(event->object());
    }
};

// A menu button reads its setting's label and the title it shows as the language joins a label
// and its value, and follows a change of language.
TEST(Accessibility, AMenuButtonIsNamedByItsSettingAndTheTitleItShows)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(300, 100));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Row { ToolbarMenuButton { objectName: 'sort'; systemImage: 'arrow.up.arrow.down'\n"
                    "    title: Localizer.t('historySort', Localizer.language); value: Localizer.t('historyNewest', Localizer.language) }\n"
                    "  ToolbarMenuButton { objectName: 'untitled'; systemImage: 'globe'; value: 'PNG' } }\n");
    // Each language joins the setting's title and the value in its own way; English uses ": ",
    // giving "Sort: Newest first".
    const std::pair<const char *, const char16_t *> rows[] = {
        {"en", u"Sort: Newest first"}, {"zhHans", u"排序：从新到旧"}, {"ko", u"정렬: 최신순"}, {"ja", u"並べ替え：新しい順"}};
    for (const auto &[language, name] : rows) {
        // Both strings are bound to Localizer.language, so after settle the name must already
        // follow the new language.
        view.stores().setLanguage(QString::fromLatin1(language));
        view.settle();
        QAccessibleInterface *node = test::accessibleNodeOf(view.find(QStringLiteral("sort")));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf16(name)) << language;
        // A button without a title reads its value alone, with no separator.
        EXPECT_EQ(test::accessibleNodeOf(view.find(QStringLiteral("untitled")))->text(QAccessible::Name), QStringLiteral("PNG"));
    }
}

TEST(Accessibility, AControlReadsAsDisabledExactlyWhileItCannotBePressed)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(300, 100));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\n"
                    "Row { property bool usable: false\n"
                    "  Button { objectName: 'own'; text: 'Pause'; enabled: usable }\n"
                    "  Item { width: 80; height: 40; enabled: usable\n"
                    "    Button { objectName: 'inside'; text: 'Stop' } }\n"
                    "  Button { objectName: 'always'; text: 'Open' } }\n");
    for (const char *name : {"own", "inside", "always"}) {
        SCOPED_TRACE(name);
        // An empty mismatch means the node's reading agrees with the control's drawn state, for
        // each of the three buttons.
        EXPECT_EQ(test::accessibleMismatch(view.find(QString::fromLatin1(name))).toStdString(), "");
    }
    // 'own' is disabled directly and 'inside' through its parent Item. A disabled control must
    // also drop out of the focus chain.
    ASSERT_NE(nodeOf(view, "own"), nullptr);
    EXPECT_TRUE(nodeOf(view, "own")->state().disabled);
    EXPECT_FALSE(nodeOf(view, "own")->state().focusable) << "a disabled control takes no focus";
    EXPECT_TRUE(nodeOf(view, "inside")->state().disabled) << "disabled through its parent";
    EXPECT_FALSE(nodeOf(view, "always")->state().disabled);

    // Enabling them is announced, and each then reads as enabled.
    StateChanges changes;
    // The list is cleared because it is static and may still hold objects recorded before this
    // handler was installed.
    StateChanges::announced.clear();
    // One property enables both buttons, 'own' through its binding and 'inside' through its
    // parent, so both must be announced.
    view.root()->setProperty("usable", true);
    view.settle();
    EXPECT_TRUE(StateChanges::announced.contains(view.find(QStringLiteral("own"))));
    EXPECT_TRUE(StateChanges::announced.contains(view.find(QStringLiteral("inside"))));
    for (const char *name : {"own", "inside"}) {
        EXPECT_FALSE(nodeOf(view, name)->state().disabled) << name;
        EXPECT_EQ(test::accessibleMismatch(view.find(QString::fromLatin1(name))).toStdString(), "") << name;
    }
}

TEST(Accessibility, MenuButtonsReadTheirSettingAndValueAndFollowAChoice)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(400, 600));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Column {\n"
                    "  CenteredMenuButton { objectName: 'count'; accessibilityLabel: 'Count'; selection: '2'\n"
                    "    options: [{'value': '1', 'title': '1'}, {'value': '2', 'title': '2'}]\n"
                    "    onChose: value => selection = value }\n"
                    "  AspectRatioMenuButton { objectName: 'ratio'; selection: 'sixteenNine' }\n"
                    "  ToolbarMenuButton { objectName: 'mode'; systemImage: 'sparkles'; title: 'Mode'; value: 'Anime' } }\n");
    const Localizer &localizer = view.stores().localizer();
    // A name combines the label with the chosen option's title: accessibilityLabel 'Count' and
    // selection '2' read "Count: 2".
    EXPECT_EQ(nameOf(view, "count"), QStringLiteral("Count: 2"));
    // The ratio button has no explicit label, so it reads the localised "ratio" label and the
    // localised title of sixteenNine.
    EXPECT_EQ(nameOf(view, "ratio"), localizer.t(QStringLiteral("ratio")) + QStringLiteral(": ") + title(AspectRatioOption::sixteenNine, localizer));
    EXPECT_EQ(nameOf(view, "mode"), QStringLiteral("Mode: Anime"));

    view.click(QStringLiteral("count"));
    // Row 0 holds value '1'. onChose sets the selection, and the name follows it to "Count: 1".
    view.click(QStringLiteral("choiceMenuRow0"));
    EXPECT_EQ(nameOf(view, "count"), QStringLiteral("Count: 1"));
}

TEST(Accessibility, AMenuBarsEntriesAreItsMenuItems)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(400, 200));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\n"
                    "MenuBar { objectName: 'bar'; Menu { title: 'Lumerant'; MenuItem { text: 'Quit' } } }\n");
    ASSERT_NE(nodeOf(view, "bar"), nullptr);
    EXPECT_EQ(nodeOf(view, "bar")->role(), QAccessible::MenuBar);
    QQuickItem *entry = nullptr;
    // itemAt is reached through the meta-object system. It returns the bar's first entry, the one
    // for the 'Lumerant' menu.
    QMetaObject::invokeMethod(view.find(QStringLiteral("bar")), "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, 0));
    ASSERT_NE(entry, nullptr);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(entry);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::MenuItem);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Lumerant"));
    EXPECT_EQ(test::accessibleMismatch(entry).toStdString(), "");

    // Pressed as assistive technology presses, it opens its menu.
    ASSERT_NE(node->actionInterface(), nullptr);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    view.settle();
    // The entry's menu property holds the Menu, and its visible flag shows that it opened.
    EXPECT_TRUE(entry->property("menu").value<QObject *>()->property("visible").toBool());
}

// Qt Quick 6.4 reads a control as its class's role whatever QML says: press areas given the role
// of a list's entry or of a section's header read as those, whether the screen reader listened
// when they were made or started later, and one given none reads as the button it is.
TEST(Accessibility, APressAreaReadsAsTheRoleItIsGiven)
{
    for (const bool listeningFirst : {true, false}) {
        SCOPED_TRACE(listeningFirst ? "listening first" : "listening later");
        // The optional lets the reader start either before the view is built or after it, covering
        // both ways a node comes to exist.
        std::optional<test::AccessibilityOn> reader;
        if (listeningFirst)
            reader.emplace();
        test::ViewHarness view(QSize(300, 100));
        view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                        "Column {\n"
                        "  Item { width: 200; height: 30\n"
                        "    PressArea { objectName: 'entry'; Accessible.name: 'a.png'; AccessibleControl.role: Accessible.ListItem } }\n"
                        "  Item { width: 200; height: 30\n"
                        "    PressArea { objectName: 'header'; Accessible.name: '/photos'; AccessibleControl.role: Accessible.Heading } }\n"
                        "  Item { width: 200; height: 30\n"
                        "    PressArea { objectName: 'plain'; Accessible.name: 'Open' } } }\n");
        if (!listeningFirst)
            reader.emplace();
        view.settle();
        const std::pair<const char *, QAccessible::Role> rows[] = {
            {"entry", QAccessible::ListItem}, {"header", QAccessible::Heading}, {"plain", QAccessible::Button}};
        // 'plain' has no AccessibleControl.role, so it must fall back to Button.
        for (const auto &[name, role] : rows) {
            QAccessibleInterface *node = nodeOf(view, name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->role(), role) << name;
            EXPECT_EQ(test::accessibleMismatch(view.find(QString::fromLatin1(name))).toStdString(), "") << name;
        }
    }
}

TEST(Accessibility, TheRowsOfAChoiceMenuAreItsItemsAndCanBePressed)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(400, 600));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "AspectRatioMenuButton { objectName: 'ratio'; width: 200; selection: 'fourFive'\n"
                    "  onChose: value => selection = value }\n");
    const Localizer &localizer = view.stores().localizer();
    view.click(QStringLiteral("ratio"));

    // The group header, a choice, the checked choice and a separator.
    QAccessibleInterface *header = nodeOf(view, "choiceMenuRow0");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::MenuItem);
    EXPECT_EQ(header->text(QAccessible::Name), localizer.t(QStringLiteral("ratioCommonGroup")));
    EXPECT_TRUE(header->state().disabled) << "a group header cannot be chosen";
    QAccessibleInterface *square = nodeOf(view, "choiceMenuRow1");
    EXPECT_EQ(square->role(), QAccessible::MenuItem);
    EXPECT_EQ(square->text(QAccessible::Name), title(AspectRatioOption::square, localizer));
    EXPECT_FALSE(square->state().disabled);
    EXPECT_FALSE(square->state().checked);
    EXPECT_TRUE(nodeOf(view, "choiceMenuRow3")->state().checked);
    EXPECT_EQ(nodeOf(view, "choiceMenuRow4")->role(), QAccessible::Separator);
    // Row 4, the separator, is left out of the mismatch check.
    for (const char *row : {"choiceMenuRow0", "choiceMenuRow1", "choiceMenuRow3"})
        EXPECT_EQ(test::accessibleMismatch(view.find(QString::fromLatin1(row))).toStdString(), "") << row;

    // Pressed as assistive technology presses: the choice is made and the menu closes.
    ASSERT_NE(square->actionInterface(), nullptr);
    square->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    view.settle();
    // Pressing row 1 makes onChose set the selection to 'square', and the menu closing hides the
    // row.
    EXPECT_EQ(view.property(QStringLiteral("ratio"), "selection").toString(), QStringLiteral("square"));
    EXPECT_FALSE(view.isVisible(QStringLiteral("choiceMenuRow1")));
}

TEST(Accessibility, TheCheckTellsWhatAScreenReaderCannotFindOrName)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(400, 100));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\n"
                    "Row {\n"
                    "  Button { objectName: 'named'; text: 'Copy' }\n"
                    "  Button { objectName: 'iconOnly'; width: 30; height: 30 }\n"
                    "  Button { objectName: 'hidden'; text: 'Hidden'; Accessible.ignored: true }\n"
                    "  Text { text: 'a link'\n"
                    "    MouseArea { objectName: 'tapped'; anchors.fill: parent } }\n"
                    "  Text { text: 'a named link'; Accessible.name: text\n"
                    "    MouseArea { objectName: 'namedTapped'; anchors.fill: parent } } }\n");
    EXPECT_EQ(test::accessibleMismatch(view.find(QStringLiteral("named"))).toStdString(), "");
    // An icon-only button with no text has nothing to be read by.
    EXPECT_EQ(test::accessibleMismatch(view.find(QStringLiteral("iconOnly"))).toStdString(), "has no accessible name");
    EXPECT_EQ(test::accessibleMismatch(view.find(QStringLiteral("hidden"))).toStdString(), "not in the accessibility tree");
    // Accessible.ignored takes the button out of the tree, and a bare MouseArea never enters it.
    EXPECT_EQ(test::accessibleMismatch(view.find(QStringLiteral("tapped"))).toStdString(), "not in the accessibility tree");
    // A Text with a name is read, but as static text, so the area tapped over it is reported as
    // not read as a control.
    EXPECT_EQ(test::accessibleMismatch(view.find(QStringLiteral("namedTapped"))).toStdString(), "read as StaticText, not as a control");
}

// Qt Quick reads a pop-up as a dialog without a name: attached, the pop-up reads as a dialog named
// by the title it is given, and follows the title as it changes (another language).
TEST(Accessibility, APopupReadsAsADialogNamedByItsTitle)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(400, 300));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\n"
                    "Item { property string title: 'Task Queue'\n"
                    "  Popup { objectName: 'sheet'; modal: true; width: 200; height: 100\n"
                    "    AccessiblePopup.name: parent.title\n"
                    "    contentItem: Button { text: 'Close' } }\n"
                    "  Popup { objectName: 'plain'; width: 200; height: 100 } }\n");
    // A Popup is not a QQuickItem, so findObject is used here, and itemOf gives the item that
    // reads as the dialog.
    QObject *sheet = view.findObject(QStringLiteral("sheet"));
    ASSERT_NE(sheet, nullptr);
    QMetaObject::invokeMethod(sheet, "open");
    view.settle();
    EXPECT_EQ(test::dialogMismatch(AccessiblePopup::itemOf(sheet)).toStdString(), "");
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(AccessiblePopup::itemOf(sheet));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Dialog);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Task Queue"));
    // Changing the bound title updates the name at once, without settling the view.
    view.root()->setProperty("title", QStringLiteral("タスクキュー"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("タスクキュー"));

    QObject *plain = view.findObject(QStringLiteral("plain"));
    QMetaObject::invokeMethod(plain, "open");
    view.settle();
    // 'plain' has no AccessiblePopup.name, so the dialog check reports it as unnamed.
    EXPECT_EQ(test::dialogMismatch(AccessiblePopup::itemOf(plain)).toStdString(), "a dialog without a name")
        << "the check tells an unnamed pop-up";
    EXPECT_EQ(AccessiblePopup::itemOf(view.root()), nullptr) << "an item is no pop-up";
    // No QML warning may come from attaching to a pop-up or from asking itemOf about a plain item.
    EXPECT_TRUE(view.takeWarnings().isEmpty());
}

TEST(Accessibility, TheCheckTellsWhatAScreenReaderReadsAmissOrCannotTellApart)
{
    test::AccessibilityOn accessibility;
    test::ViewHarness view(QSize(600, 100));
    view.loadSource("import QtQuick\nimport QtQuick.Controls\n"
                    "Row {\n"
                    "  Button { objectName: 'day'; text: '29' }\n"
                    "  Button { objectName: 'behind'; text: 'Open'\n"
                    "    Text { objectName: 'failure'; visible: false; text: 'failed'; Accessible.role: Accessible.StaticText; Accessible.name: text } }\n"
                    "  Item { objectName: 'row'; width: 80; height: 30; Accessible.role: Accessible.ListItem; Accessible.name: 'a.png'\n"
                    "    Text { text: 'Completed 1/1' }\n"
                    "    TapHandler {} }\n"
                    "  Button { objectName: 'chosen'; text: 'Grok'; property bool selected: true }\n"
                    "  Button { objectName: 'removeA'; text: 'Remove' }\n"
                    "  Button { objectName: 'removeB'; text: 'Remove' } }\n");
    // Each row holds the expected message, empty when the control reads as it is drawn. removeB is
    // left to the shared-name check below.
    const QList<std::pair<const char *, const char *>> rows{
        {"day", "named by a bare number \"29\""},
        // What is hidden is not read at all (the failure symbol behind a loaded thumbnail).
        {"behind", ""},
        {"row", "does not read \"Completed 1/1\" that it shows"},
        {"chosen", "drawn as selected but not read so"},
        {"removeA", ""},
    };
    for (const auto &[name, mismatch] : rows)
        EXPECT_EQ(test::accessibleContentMismatch(view.find(QString::fromLatin1(name))).toStdString(), mismatch) << name;
    // The hidden failure Text gives 'behind' no child node. Once made visible it becomes child 0,
    // named by its text.
    EXPECT_EQ(nodeOf(view, "behind")->childCount(), 0);
    view.find(QStringLiteral("failure"))->setVisible(true);
    ASSERT_EQ(nodeOf(view, "behind")->childCount(), 1) << "shown, it is read";
    EXPECT_EQ(nodeOf(view, "behind")->child(0)->text(QAccessible::Name), QStringLiteral("failed"));
    QList<QQuickItem *> controls;
    for (const char *name : {"day", "removeA", "removeB"})
        controls.append(view.find(QString::fromLatin1(name)));
    // Only "Remove" is reported: "29" is read by one control, while "Remove" is read by both
    // removeA and removeB.
    EXPECT_EQ(test::sharedAccessibleNames(controls), QStringList{QStringLiteral("\"Remove\" read by 2 controls")});
}

} // namespace
} // namespace lumerant
