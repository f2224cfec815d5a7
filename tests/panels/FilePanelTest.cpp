#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/MainWindowFixture.h"
#include "engine/FileDialogDesktop.h"
#include "model/AppLanguage.h"
#include "support/TestImages.h"

namespace lumerant {
namespace {

using Names = QStringList;

// The real file panels over the main window, answered by mouse and keyboard as a user answers
// them: the list of the panel's folder, its Open button, Return and Escape.
class FilePanelOnDisplay : public test::MainWindowTest
{
protected:
    FilePanelOnDisplay()
    {
        m_engineServices.panels = &panels;
        rebuild();
        AppRoot::connectEvents(events, root(), *qGuiApp);
        for (const char *folder : {"one", "two"})
            QDir().mkpath(source(QLatin1String(folder)));
        for (const char *name : {"a.png", "b.png", "one/c.png", "two/d.png"})
            EXPECT_TRUE(test::writeFile(source(QLatin1String(name)), test::encodedImage(QSize(16, 16))));
        EXPECT_TRUE(test::writeFile(source(QStringLiteral("notes.txt")), "not an image"));
    }

    void TearDown() override
    {
        for (QFileDialog *panel : openPanels())
            panel->reject();
        EXPECT_TRUE(QTest::qWaitFor([] { return openPanels().isEmpty(); }));
    }

    QString source(const QString &name = {}) const { return m_folder.filePath(QStringLiteral("sources/") + name); }

    static QList<QFileDialog *> openPanels()
    {
        QList<QFileDialog *> panels;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *panel = qobject_cast<QFileDialog *>(widget); panel && panel->isVisible())
                panels.append(panel);
        }
        return panels;
    }

    // The panel once it is on screen.
    static QFileDialog *shownPanel()
    {
        if (!QTest::qWaitFor([] { return openPanels().size() == 1; }))
            return nullptr;
        QFileDialog *panel = openPanels().constFirst();
        return QTest::qWaitForWindowExposed(panel->windowHandle()) ? panel : nullptr;
    }

    // The window on a workflow page, and the source panel its Choose button opened over it.
    QFileDialog *sourcePanelOverTheWindow()
    {
        load();
        root().setPage(QStringLiteral("faceSwap"));
        view.settle();
        view.click(QStringLiteral("chooseInput"));
        return shownPanel();
    }

    // The panel's view of its folder on screen, the list or the detail view (Qt remembers which).
    static QAbstractItemView *list(QFileDialog *panel)
    {
        for (auto *view : panel->findChildren<QAbstractItemView *>()) {
            const QString name = view->objectName();
            if (view->isVisible() && (name == QLatin1String("listView") || name == QLatin1String("treeView")))
                return view;
        }
        return nullptr;
    }

    // The row of `name` in the folder the panel shows; invalid while the panel has not listed it.
    static QModelIndex listed(QFileDialog *panel, const QString &name)
    {
        const QAbstractItemView *view = list(panel);
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex index = model->index(r, 0, view->rootIndex());
            if (index.data().toString() == name)
                return index;
        }
        return {};
    }

    // Goes to `folder`, as the user does with the panel's path field, and waits until `names` are listed.
    static bool showFolder(QFileDialog *panel, const QString &folder, const Names &names)
    {
        panel->setDirectory(folder);
        return QTest::qWaitFor([&] {
            return std::all_of(names.begin(), names.end(), [&](const QString &name) { return listed(panel, name).isValid(); });
        });
    }

    // Clicks the first name and Ctrl-clicks the others.
    static void select(QFileDialog *panel, const Names &names)
    {
        QAbstractItemView *view = list(panel);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QModelIndex index = listed(panel, names.at(i));
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              view->visualRect(index).center());
        }
    }

    static QPushButton *openButton(QFileDialog *panel)
    {
        return panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    }

    static QLineEdit *nameField(QFileDialog *panel)
    {
        return panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    }

    // Clicks into the name field and types `text` over what it holds, key by key.
    static bool type(QFileDialog *panel, const QString &text)
    {
        if (!QTest::qWaitForWindowActive(panel))
            return false;
        QLineEdit *field = nameField(panel);
        QTest::mouseClick(field, Qt::LeftButton);
        if (!field->hasFocus())
            return false;
        QTest::keyClick(panel->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar character : text)
            QTest::keyClick(panel->windowHandle(), character.toLatin1());
        return field->text() == text;
    }

    // Closes the list of completions the name field offers while one types, as Escape does.
    static void dismissCompletions(QFileDialog *panel)
    {
        const QWidget *completions = nameField(panel)->completer()->popup();
        if (completions->isVisible())
            QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !completions->isVisible(); }));
    }

    QList<QUrl> urls(const Names &names) const
    {
        QList<QUrl> result;
        for (const QString &name : names)
            result.append(QUrl::fromLocalFile(source(name)));
        return result;
    }

    bool queued(BatchViewModel &engine, const Names &names) const
    {
        return QTest::qWaitFor([&] { return !engine.isScanning() && engine.images() == urls(names); });
    }

    FileDialogDesktop panels{m_preferences};
};

TEST_F(FilePanelOnDisplay, ChoosesImagesFoldersOrBothInOnePanel)
{
    const struct
    {
        const char *name;
        Names selected;
        Names queued;
    } rows[] = {
        {"one image", {"a.png"}, {"a.png"}},
        {"two images", {"a.png", "b.png"}, {"a.png", "b.png"}},
        {"one folder", {"one"}, {"one/c.png"}},
        {"two folders", {"one", "two"}, {"one/c.png", "two/d.png"}},
        {"two images and a folder", {"b.png", "one", "a.png"}, {"a.png", "b.png", "one/c.png"}},
    };
    BatchViewModel &engine = this->engine(LumerantWorkflow::faceSwap);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        engine.clearBatch();
        engine.chooseItems();
        QFileDialog *panel = shownPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(showFolder(panel, source(), {"a.png", "b.png", "one", "two"}));
        EXPECT_FALSE(listed(panel, QStringLiteral("notes.txt")).isValid()) << "only images and folders are listed";
        select(panel, row.selected);
        ASSERT_TRUE(openButton(panel)->isEnabled());
        QTest::mouseClick(openButton(panel), Qt::LeftButton);
        EXPECT_TRUE(queued(engine, row.queued));
        EXPECT_TRUE(openPanels().isEmpty());
    }
}

// Return in the list acts on its current item, the one clicked last: on an image it chooses the
// whole selection, folders included.
TEST_F(FilePanelOnDisplay, DoubleClickOrReturnOnAnImageChoosesIt)
{
    const struct
    {
        const char *name;
        Names selected;
        bool doubleClick;
        Names queued;
    } rows[] = {
        {"double click", {"b.png"}, true, {"b.png"}},
        {"Return", {"b.png"}, false, {"b.png"}},
        {"Return on a selection with a folder", {"one", "b.png"}, false, {"b.png", "one/c.png"}},
    };
    BatchViewModel &engine = this->engine(LumerantWorkflow::productModel);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        engine.clearBatch();
        engine.chooseItems();
        QFileDialog *panel = shownPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(showFolder(panel, source(), row.selected));
        if (row.doubleClick) {
            // Through the display, which makes two presses in a burst into a double click.
            QAbstractItemView *view = list(panel);
            const QPoint at = view->visualRect(listed(panel, row.selected.constFirst())).center();
            QTest::mouseDClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, view->viewport()->mapTo(panel, at));
        } else {
            select(panel, row.selected);
            QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
        }
        EXPECT_TRUE(queued(engine, row.queued));
    }
}

// Qt's warnings run an event loop of their own inside the key press that asks for them: this
// answers each one as it shows and keeps its text.
class WarningAnswerer
{
public:
    WarningAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                    m_texts.append(box->text());
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start(10);
    }
    QStringList texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

// The user's own home folder as the system's user list has it, which "~name" names.
QString homeOfThisUser(QString *name)
{
    const passwd *entry = getpwuid(geteuid());
    if (!entry)
        return {};
    *name = QString::fromLocal8Bit(entry->pw_name);
    return QString::fromLocal8Bit(entry->pw_dir);
}

// A name typed into the name field goes where it names, as in Qt's own panel, also when it names a
// folder: only the list's selection, or a typed text that names several items, makes folders
// sources. Whichever the user did last, typing or selecting in the list, is what Open takes.
TEST_F(FilePanelOnDisplay, TypedNamesGoWhereTheyNameAndOnlyChosenFoldersBecomeSources)
{
    for (const char *folder : {"my folder", "one/deeper"})
        ASSERT_TRUE(QDir().mkpath(source(QLatin1String(folder))));
    const QString pictures = QDir::home().filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    QString user;
    const QString userHome = homeOfThisUser(&user);
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(QFileInfo(userHome).isDir()) << "the user's home folder must exist: " << userHome.toStdString();

    enum class Press { returnKey, openButton };
    struct Row
    {
        const char *name;
        QString from; // the folder the panel shows when the user starts
        Names selectedBefore;
        QString typed;
        Names selectedAfter;
        Press press;
        // Either the panel stays, showing this folder with this text in its name field (and the
        // warning that names what is missing, if any) ...
        QString shows;
        QString field;
        QString warning;
        // ... or it closes with these sources.
        Names queued;
    };
    const auto in = [this](const QString &name) { return QDir::cleanPath(source(name)); };
    const QString sources = in({});
    const Press enter = Press::returnKey;
    const Press open = Press::openButton;
    const QList<Row> rows{
        {"two dots go up", in("one"), {}, "..", {}, enter, sources, "..", {}, {}},
        {"tilde goes home", sources, {}, "~", {}, enter, QDir::homePath(), {}, {}, {}},
        {"a path in the home folder", sources, {}, "~/pictures", {}, enter, pictures, {}, {}, {}},
        {"a user's home folder", sources, {}, QLatin1Char('~') + user, {}, enter, userHome, {}, {}, {}},
        {"a folder's name", sources, {}, "one", {}, enter, in("one"), {}, {}, {}},
        {"a name with spaces", sources, {}, "my folder", {}, enter, in("my folder"), {}, {}, {}},
        {"one quoted name", sources, {}, R"("two")", {}, enter, in("two"), {}, {}, {}},
        {"a relative path", sources, {}, "one/deeper", {}, enter, in("one/deeper"), {}, {}, {}},
        {"an absolute path, with the Open button", in("one"), {}, in("two"), {}, open, in("two"), {}, {}, {}},
        {"typed over a selection", sources, {"a.png", "two"}, "one", {}, enter, in("one"), {}, {}, {}},
        {"a missing name", sources, {}, "nowhere", {}, enter, sources, "nowhere", "nowhere", {}},
        {"an image's name", sources, {}, "b.png", {}, enter, {}, {}, {}, {"b.png"}},
        {"several names, a folder among them", sources, {}, R"("one" "a.png")", {}, open, {}, {}, {}, {"a.png", "one/c.png"}},
        {"selected after typing", sources, {}, "one", {"two"}, open, {}, {}, {}, {"two/d.png"}},
    };
    BatchViewModel &engine = this->engine(LumerantWorkflow::faceSwap);
    engine.setIncludeSubfolders(true);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        engine.clearBatch();
        engine.chooseItems();
        QFileDialog *panel = shownPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(showFolder(panel, row.from, row.selectedBefore + row.selectedAfter));
        select(panel, row.selectedBefore);
        ASSERT_TRUE(type(panel, row.typed));
        dismissCompletions(panel);
        select(panel, row.selectedAfter);
        {
            const WarningAnswerer warnings;
            if (row.press == Press::returnKey)
                QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
            else
                QTest::mouseClick(openButton(panel), Qt::LeftButton);
            // Qt's warning has come and gone within the press.
            ASSERT_EQ(warnings.texts().size(), row.warning.isEmpty() ? 0 : 1);
            if (!row.warning.isEmpty()) {
                const QString warning = warnings.texts().constFirst();
                EXPECT_TRUE(warning.contains(row.warning)) << warning.toStdString();
            }
        }
        if (row.queued.isEmpty()) {
            ASSERT_EQ(openPanels(), QList<QFileDialog *>{panel});
            EXPECT_EQ(panel->directory().absolutePath(), row.shows);
            EXPECT_EQ(nameField(panel)->text(), row.field);
            dismissCompletions(panel); // Qt offers the folder's names again after a quoted one
            QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([] { return openPanels().isEmpty(); }));
            EXPECT_TRUE(engine.images().isEmpty());
            EXPECT_TRUE(engine.sourceFolders().isEmpty());
        } else {
            EXPECT_TRUE(queued(engine, row.queued));
            EXPECT_TRUE(openPanels().isEmpty());
        }
    }
}

// However the panel came to a folder (a typed name, `~`, a double click), the folder it shows is
// not chosen: with nothing selected and nothing typed, Open stays disabled and a second Return or
// click on it adds nothing, with or without subfolders. What the user then selects is chosen.
TEST_F(FilePanelOnDisplay, AFolderTheUserWentIntoIsNotChosenUntilSomethingInItIs)
{
    const QDir home = QDir::home();
    for (const QString &folder : {home.filePath(QStringLiteral("album")), source(QStringLiteral("one/deeper"))})
        ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &image : {home.filePath(QStringLiteral("top.png")), home.filePath(QStringLiteral("album/e.png")),
                                 source(QStringLiteral("one/deeper/f.png"))})
        ASSERT_TRUE(test::writeFile(image, test::encodedImage(QSize(16, 16))));

    enum class Press { returnKey, openButton };
    const struct
    {
        const char *name;
        QString typed; // else the folder is entered by a double click on `one`
        Press press;   // twice after a typed name, once after a double click
        QString shows;
        QString listedThere;
    } rows[] = {
        {"a folder's name, Return, Return", "one", Press::returnKey, source(QStringLiteral("one")), "deeper"},
        {"a folder's name, Open, Open", "one", Press::openButton, source(QStringLiteral("one")), "deeper"},
        {"tilde, Return, Return", "~", Press::returnKey, QDir::homePath(), "album"},
        {"tilde, Open, Open", "~", Press::openButton, QDir::homePath(), "album"},
        {"a double click on a folder, then Return", {}, Press::returnKey, source(QStringLiteral("one")), "deeper"},
        {"a double click on a folder, then Open", {}, Press::openButton, source(QStringLiteral("one")), "deeper"},
    };
    const auto press = [](QFileDialog *panel, Press how) {
        if (how == Press::returnKey)
            QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
        else
            QTest::mouseClick(openButton(panel), Qt::LeftButton);
    };
    BatchViewModel &engine = this->engine(LumerantWorkflow::faceSwap);
    for (const bool subfolders : {false, true}) {
        engine.setIncludeSubfolders(subfolders);
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (subfolders ? ", with subfolders" : ""));
            engine.clearBatch();
            engine.chooseItems();
            QFileDialog *panel = shownPanel();
            ASSERT_TRUE(panel);
            ASSERT_TRUE(showFolder(panel, source(), {"one"}));
            if (row.typed.isEmpty()) {
                QAbstractItemView *view = list(panel);
                const QPoint at = view->visualRect(listed(panel, QStringLiteral("one"))).center();
                QTest::mouseDClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, view->viewport()->mapTo(panel, at));
            } else {
                ASSERT_TRUE(type(panel, row.typed));
                dismissCompletions(panel);
                press(panel, row.press);
            }
            ASSERT_EQ(panel->directory().absolutePath(), row.shows);
            ASSERT_TRUE(QTest::qWaitFor([&] { return listed(panel, row.listedThere).isValid(); }));
            EXPECT_TRUE(nameField(panel)->text().isEmpty());
            EXPECT_FALSE(openButton(panel)->isEnabled()) << "nothing is selected or typed";

            const WarningAnswerer warnings;
            press(panel, row.press);
            EXPECT_TRUE(warnings.texts().isEmpty());
            ASSERT_EQ(openPanels(), QList<QFileDialog *>{panel}) << "the panel closed with nothing chosen";
            EXPECT_EQ(panel->directory().absolutePath(), row.shows);

            select(panel, {row.listedThere});
            ASSERT_TRUE(openButton(panel)->isEnabled());
            QTest::mouseClick(openButton(panel), Qt::LeftButton);
            const QString chosen = QDir(row.shows).filePath(row.listedThere);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !engine.isScanning() && engine.sourceFolders() == QList{QUrl::fromLocalFile(chosen)}; }));
            EXPECT_EQ(engine.images().size(), 1) << "only the chosen folder's image";
        }
    }
}

TEST_F(FilePanelOnDisplay, OpensWhereTheUserLastChoseAlsoAfterACancel)
{
    BatchViewModel &engine = this->engine(LumerantWorkflow::faceSwap);
    engine.chooseItems();
    QFileDialog *panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath()) << "the first time at home";
    ASSERT_TRUE(showFolder(panel, source(QStringLiteral("one")), {"c.png"}));
    select(panel, {"c.png"});
    QTest::mouseClick(openButton(panel), Qt::LeftButton);
    ASSERT_TRUE(queued(engine, {"one/c.png"}));

    for (const char *time : {"after a choice", "after a cancel"}) {
        SCOPED_TRACE(time);
        engine.chooseItems();
        panel = shownPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->directory().absolutePath(), source(QStringLiteral("one")));
        ASSERT_TRUE(showFolder(panel, source(QStringLiteral("two")), {"d.png"}));
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return openPanels().isEmpty(); }));
    }
    EXPECT_TRUE(queued(engine, {"one/c.png"}));
}

// Qt words the panel's labels and buttons; they follow the interface language, also when it
// changes between two panels.
TEST_F(FilePanelOnDisplay, SpeaksTheInterfaceLanguage)
{
    const struct
    {
        const char *language;
        const char *lookIn;
        const char *cancel;
        const char *images;
    } rows[] = {
        {"ko", "다음에서 찾기:", "취소", "이미지 (*.jpg"},
        {"ja", "アドレス:", "キャンセル", "画像 (*.jpg"},
        {"zhHans", "查找范围：", "取消", "图片 (*.jpg"},
        {"en", "Look in:", "Cancel", "Images (*.jpg"},
    };
    BatchViewModel &engine = this->engine(LumerantWorkflow::faceSwap);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        m_preferences.setString(AppLanguages::preferenceKey, QLatin1String(row.language));
        engine.chooseItems();
        QFileDialog *panel = shownPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), QString::fromUtf8(row.lookIn));
        EXPECT_EQ(panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text(),
                  QString::fromUtf8(row.cancel));
        EXPECT_TRUE(panel->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText().startsWith(QString::fromUtf8(row.images)));
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return openPanels().isEmpty(); }));
    }
}

// The window's application-wide shortcuts fire whichever window has the keys; none may act
// while a panel is open over the window.
TEST_F(FilePanelOnDisplay, NothingActsBehindAnOpenPanel)
{
    QFileDialog *panel = sourcePanelOverTheWindow();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowHandle()->transientParent(), view.window());

    const QList<QKeyCombination> keys{
        Qt::CTRL | Qt::Key_1, Qt::CTRL | Qt::Key_2, Qt::CTRL | Qt::Key_3, Qt::CTRL | Qt::Key_4,
        Qt::CTRL | Qt::Key_5, Qt::CTRL | Qt::Key_6, Qt::CTRL | Qt::SHIFT | Qt::Key_S,
        Qt::CTRL | Qt::SHIFT | Qt::Key_O, Qt::CTRL | Qt::ALT | Qt::Key_R, Qt::CTRL | Qt::Key_Q,
    };
    for (const QKeyCombination key : keys) {
        QTest::keyClick(panel->windowHandle(), key.key(), key.keyboardModifiers());
        QTest::keyClick(view.window(), key.key(), key.keyboardModifiers());
    }
    view.click(QStringLiteral("sidebarRow_presets"));
    view.settle();
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_FALSE(quit.isConfirmationVisible());
    EXPECT_EQ(root().routedPage(), QStringLiteral("faceSwap"));
    EXPECT_EQ(openPanels().size(), 1) << "no second panel";

    QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return openPanels().isEmpty(); }));
    QTest::keyClick(view.window(), Qt::Key_4, Qt::ControlModifier);
    view.settle();
    EXPECT_EQ(root().routedPage(), QStringLiteral("presets")) << "with the panel gone the shortcuts act again";
}

// A press on the window behind a panel makes Qt on X ask for the focus for that window, which the
// panel holds: the keys come back to the panel, where Escape still closes it.
TEST_F(FilePanelOnDisplay, AClickOnTheWindowBehindLeavesTheKeysWithThePanel)
{
    QFileDialog *panel = sourcePanelOverTheWindow();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->windowHandle()));
    QSignalSpy focusMoves(qGuiApp, &QGuiApplication::focusWindowChanged);

    view.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusMoves.size() >= 2 && QGuiApplication::focusWindow() == panel->windowHandle(); }))
        << "the keys stayed with the window behind";
    EXPECT_EQ(focusMoves.constFirst().constFirst().value<QWindow *>(), view.window()) << "the window had the focus first";
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return openPanels().isEmpty(); }));
}

// A panel opened while none of the application's windows has the focus (from assistive
// technology, or while the user is in another application) still holds the main window.
TEST_F(FilePanelOnDisplay, APanelOpenedWithoutAFocusedWindowHoldsTheMainWindow)
{
    load();
    root().setPage(QStringLiteral("faceSwap"));
    view.settle();
    {
        QWindow elsewhere;
        elsewhere.resize(50, 50);
        elsewhere.show();
        elsewhere.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));

    engine(LumerantWorkflow::faceSwap).chooseItems();
    QFileDialog *panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowHandle()->transientParent(), view.window());
    view.click(QStringLiteral("sidebarRow_presets"));
    QTest::keyClick(view.window(), Qt::Key_2, Qt::ControlModifier);
    view.settle();
    EXPECT_EQ(root().routedPage(), QStringLiteral("faceSwap"));
}

} // namespace
} // namespace lumerant
