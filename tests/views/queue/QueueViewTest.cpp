#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "base/Preferences.h"
#include "design/AccessiblePopup.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "support/views/AccessibleState.h"
#include "support/views/ViewHarness.h"
#include "views/common/FakeDesktopActions.h"
#include "views/queue/FakeQueueEngine.h"
#include "views/common/ImageFiles.h"
#include "views/queue/QueueTestSupport.h"
#include "views/queue/QueueViewModel.h"
#include "views/common/ViewsTestSupport.h"
#include "views/workspace/WorkspaceViewState.h"

namespace lumerant::test {
namespace {

const QString promptOnly = ImageJob::promptOnlySourcePath;

// The queue panel over a fake engine, with real image files in a temporary folder: two roots of
// two images each, the second image with a completed result and a failed job, and prompt-only jobs.
class QueueView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_files.path()).mkpath(QStringLiteral("in/a"));
        QDir(m_files.path()).mkpath(QStringLiteral("in/b"));
        m_a1 = writeImage(QStringLiteral("in/a/one.png"), Qt::darkCyan);
        m_a2 = writeImage(QStringLiteral("in/a/two.png"), Qt::darkYellow);
        m_b1 = writeImage(QStringLiteral("in/b/three.png"), Qt::darkMagenta);
        m_b2 = writeImage(QStringLiteral("in/b/four.png"), Qt::darkGreen);
        m_result = writeImage(QStringLiteral("two-result.png"), Qt::red);
        m_engine.m_images = {m_a1, m_a2, m_b1, m_b2};
        m_engine.m_roots = {{m_files.filePath(QStringLiteral("in/a")), {m_a1, m_a2}},
                            {m_files.filePath(QStringLiteral("in/b")), {m_b1, m_b2}}};
        m_engine.m_jobs = {queueJob(m_a2, 0, JobStatus::completed, m_result),
                           queueJob(m_a2, 1, JobStatus::failed, std::nullopt, QStringLiteral("Backend refused")),
                           queueJob(promptOnly, 0, JobStatus::waiting)};
    }

    void TearDown() override
    {
        m_view.reset();
        m_model.reset();
    }

    QString writeImage(const QString &name, Qt::GlobalColor color)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_files.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    void show(LumerantWorkflow workflow = LumerantWorkflow::productModel, QSize size = QSize(1180, 763))
    {
        m_model = std::make_unique<QueueViewModel>(m_engine, m_state, m_desktop, m_preferences, workflow, isExistingRegularFile,
                                                   ImageFiles::isOpenableImageFile);
        m_view = std::make_unique<ViewHarness>(size);
        ASSERT_TRUE(m_view->load(QStringLiteral("Lumerant.Views"), QStringLiteral("QueuePanel"),
                                 {{QStringLiteral("queue"), QVariant::fromValue<QObject *>(m_model.get())}}));
        // A queue column's width; the window stays wide enough for the sheets.
        m_view->root()->setWidth(380);
        m_view->settle();
    }

    // The panel with the window's focus ring, as the window shows it.
    void showWithRing(QSize window = QSize(1180, 763), int width = 380)
    {
        m_model = std::make_unique<QueueViewModel>(m_engine, m_state, m_desktop, m_preferences, LumerantWorkflow::productModel,
                                                   isExistingRegularFile, ImageFiles::isOpenableImageFile);
        m_view = std::make_unique<ViewHarness>(window);
        ASSERT_TRUE(m_view->loadSource(QStringLiteral("import QtQuick\nimport Lumerant.Design\nimport Lumerant.Views\n"
                                                      "Item { id: host; required property QueueViewModel queue\n"
                                                      "  QueuePanel { width: %1; height: parent.height; queue: host.queue }\n"
                                                      "  FocusRing {} }\n")
                                           .arg(width)
                                           .toUtf8(),
                                       {{QStringLiteral("queue"), QVariant::fromValue<QObject *>(m_model.get())}}));
        m_view->settle();
    }

    QQuickItem *ringTarget() { return view().property(QStringLiteral("focusRing"), "target").value<QQuickItem *>(); }
    QQuickItem *focused() { return view().window()->activeFocusItem(); }

    ViewHarness &view() { return *m_view; }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        view().pressKey(key, modifiers);
        view().settle();
    }

    QString focusedName() { return focused() ? focused()->objectName() : QString(); }

    // The controls whose names start with `inside` that Tab (or Shift+Tab) reaches from `start`,
    // on from the first, and the control it reaches after them.
    QStringList walk(const QString &start, const QStringList &inside, Qt::KeyboardModifiers modifiers)
    {
        view().find(start)->forceActiveFocus(Qt::TabFocusReason);
        const auto within = [&] {
            return std::ranges::any_of(inside, [this](const QString &prefix) { return focusedName().startsWith(prefix); });
        };
        for (int step = 0; step < 12 && !within(); ++step)
            press(Qt::Key_Tab, modifiers);
        QStringList reached;
        for (int step = 0; step < 12 && within(); ++step) {
            reached.append(focusedName());
            press(Qt::Key_Tab, modifiers);
        }
        reached.append(focusedName());
        return reached;
    }

    void publishJobs()
    {
        Q_EMIT m_engine.jobsChanged();
        Q_EMIT m_engine.changed();
        view().settle();
    }

    QTemporaryDir m_files;
    QTemporaryDir m_settings;
    Preferences m_preferences{QStringLiteral("queue-view"), m_settings.path()};
    QString m_a1, m_a2, m_b1, m_b2, m_result;
    FakeQueueEngine m_engine;
    WorkspaceViewState m_state;
    FakeDesktopActions m_desktop;
    std::unique_ptr<QueueViewModel> m_model;
    std::unique_ptr<ViewHarness> m_view;
};

TEST_F(QueueView, RootSectionsFoldAndRowsSelectTheirSource)
{
    show();
    const QString rootA = m_files.filePath(QStringLiteral("in/a"));
    EXPECT_TRUE(view().isVisible("queueRootSections"));
    EXPECT_EQ(view().text("rootCount:" + rootA), "2");
    EXPECT_EQ(view().text("rowCounts:" + m_a2), "Completed 1/2 · Failed 1");
    EXPECT_EQ(view().text("rowStatus:" + m_a2), "Failed");
    EXPECT_EQ(view().property("sourceRow:" + m_a2, "errorLines").toStringList(), QStringList{"#1: Backend refused"});
    EXPECT_EQ(view().text("rowCounts:" + m_a1), "Completed 0/4 · Failed 0");
    EXPECT_EQ(view().text("rowStatus:" + m_a1), "Waiting");

    view().click("rowTitle:" + m_a1);
    EXPECT_EQ(m_engine.m_calls, QStringList{"select " + m_a1});

    view().click("rootChevron:" + rootA);
    EXPECT_FALSE(view().findObject("sourceRow:" + m_a1) && view().isVisible("sourceRow:" + m_a1));
    EXPECT_TRUE(view().isVisible("rootHeader:" + rootA));
    EXPECT_TRUE(view().isVisible("sourceRow:" + m_b1));
    view().click("rootChevron:" + rootA);
    EXPECT_TRUE(view().isVisible("sourceRow:" + m_a1));
}

TEST_F(QueueView, OneJobsChangeRedrawsItsRow)
{
    show();
    m_engine.m_jobs[1].status = JobStatus::generating;
    publishJobs();
    EXPECT_EQ(view().text("rowStatus:" + m_a2), "Generating");
    EXPECT_EQ(view().text("rowCounts:" + m_a2), "Completed 1/2 · Failed 0");
}

// A stopped task has a status word of its own, not the Stop button's label; Japanese sets counts
// against their labels with its own middle dot, and Japanese and Chinese number an error line with
// their full-width colon.
TEST_F(QueueView, RowTextsFollowTheLanguage)
{
    m_engine.m_jobs.append(queueJob(m_a1, 0, JobStatus::stopped));
    show();
    EXPECT_EQ(view().text("rowStatus:" + m_a1), "Stopped");
    EXPECT_EQ(view().property("sourceRow:" + m_a2, "errorLines").toStringList(), QStringList{"#1: Backend refused"});
    view().stores().setLanguage("ja");
    view().settle();
    EXPECT_EQ(view().text("rowStatus:" + m_a1), QStringLiteral("停止済み"));
    EXPECT_EQ(view().text("rowCounts:" + m_a2), QStringLiteral("完了1/2・失敗1"));
    EXPECT_EQ(view().property("sourceRow:" + m_a2, "errorLines").toStringList(),
              QStringList{QStringLiteral("#1\uFF1ABackend refused")});
    EXPECT_EQ(view().text("queueWaitingCount"), QStringLiteral("待機中0 / ∞"));
    view().stores().setLanguage("zhHans");
    view().settle();
    EXPECT_EQ(view().text("rowStatus:" + m_a1), QStringLiteral("已停止"));
    EXPECT_EQ(view().text("rowCounts:" + m_a2), QStringLiteral("已完成 1/2 · 失败 1"));
}

// The buttons every row and card repeats are read with the file they act on, where each language
// puts it, and the prompt-only task's by what it is; their tips show the action alone. A card's
// image area is read as its file and status, joined as the language joins them.
TEST_F(QueueView, RowAndCardButtonsAreReadWithTheirFileInTheLanguagesOrder)
{
    const test::AccessibilityOn reader;
    show();
    const auto name = [&](const QString &control) {
        const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view().find(control));
        return node ? node->text(QAccessible::Name) : QString();
    };
    const struct
    {
        const char *language;
        const char16_t *remove;
        const char16_t *reveal;
        const char16_t *regenerate;
        const char16_t *select;
        const char16_t *removePrompt;
        const char16_t *open;
    } cases[] = {
        {"zhHans", u"移除 one.png", u"在文件管理器中显示 one.png", u"重新生成 one.png", u"选择 one.png", u"移除 AI 生成任务",
         u"one.png，等待中"},
        {"ko", u"one.png 제거", u"파일 관리자에서 one.png 보기", u"one.png 다시 생성", u"one.png 선택", u"AI 생성 작업 제거",
         u"one.png, 대기 중"},
        {"ja", u"one.pngを外す", u"one.pngをファイルマネージャーで表示", u"one.pngを再生成", u"one.pngを選択",
         u"AI生成タスクを外す", u"one.png、待機中"},
        {"en", u"Remove one.png", u"Show one.png in the file manager", u"Regenerate one.png", u"Select one.png",
         u"Remove the AI-generated task", u"one.png, Waiting"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        view().stores().setLanguage(QString::fromLatin1(c.language));
        m_model->choosePresentation(false);
        view().settle();
        EXPECT_EQ(name("rowRemove:" + m_a1), QString::fromUtf16(c.remove));
        EXPECT_EQ(name("rowReveal:" + m_a1), QString::fromUtf16(c.reveal));
        EXPECT_EQ(name("rowRegenerate:" + m_a1), QString::fromUtf16(c.regenerate));
        m_model->choosePresentation(true);
        view().settle();
        EXPECT_EQ(name("cardReveal:" + m_a1), QString::fromUtf16(c.reveal));
        EXPECT_EQ(name("cardRegenerate:" + m_a1), QString::fromUtf16(c.regenerate));
        EXPECT_EQ(name("cardRemove:" + promptOnly), QString::fromUtf16(c.removePrompt));
        EXPECT_EQ(name("cardOpen:" + m_a1), QString::fromUtf16(c.open));
        view().click("queueSelectionToggle");
        EXPECT_EQ(name("cardSelect:" + m_a1), QString::fromUtf16(c.select));
        m_model->choosePresentation(false);
        view().settle();
        EXPECT_EQ(name("rowSelect:" + m_a1), QString::fromUtf16(c.select));
        view().click("queueSelectionToggle");
    }
    EXPECT_EQ(view().property("rowRemove:" + m_a1, "tip").toString(), "Remove");
}

// A screen reader reads the job list as a list of the queue: a row as an entry of it, with its place
// among the tasks before what it shows, and a folder's header as the heading of its section, with
// its place among the folders, in every language; the gallery's cards tell their place too.
TEST_F(QueueView, TheListReadsItsRowsAsEntriesAndItsHeadersAsHeadingsWithTheirPlace)
{
    const test::AccessibilityOn reader;
    show();
    const QString folderB = m_engine.m_roots.at(1).root;
    const auto node = [this](const QString &control) { return QAccessible::queryAccessibleInterface(view().find(control)); };
    const struct
    {
        const char *language;
        const char16_t *row;
        const char16_t *header;
        const char16_t *card;
    } cases[] = {
        {"en", u"2 of 4 · Completed 1/2 · Failed 1 · Failed · #1: Backend refused", u"2 of 2", u"3 of 5"},
        {"zhHans", u"第 2 项，共 4 项 · 已完成 1/2 · 失败 1 · 失败 · #1：Backend refused", u"第 2 项，共 2 项", u"第 3 项，共 5 项"},
        {"ko", u"4개 중 2번째 · 완료 1/2 · 실패 1 · 실패 · #1: Backend refused", u"2개 중 2번째", u"5개 중 3번째"},
        {"ja", u"4件中2件目・完了1/2・失敗1・失敗・#1：Backend refused", u"2件中2件目", u"5件中3件目"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        view().stores().setLanguage(QString::fromLatin1(c.language));
        m_model->choosePresentation(false);
        view().settle();
        const QAccessibleInterface *list = node(QStringLiteral("queueRootSections"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), view().stores().localizer().t(QStringLiteral("taskQueue")));

        const QAccessibleInterface *row = node("rowArea:" + m_a2);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("two.png"));
        EXPECT_EQ(row->text(QAccessible::Description), QString::fromUtf16(c.row));
        const QAccessibleInterface *header = node("rootArea:" + folderB);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->role(), QAccessible::Heading);
        EXPECT_EQ(header->text(QAccessible::Description), QString::fromUtf16(c.header));
        for (const QString &control : {"rowArea:" + m_a2, "rootArea:" + folderB}) {
            EXPECT_EQ(test::accessibleMismatch(view().find(control)).toStdString(), "") << control.toStdString();
            EXPECT_EQ(test::accessibleContentMismatch(view().find(control)).toStdString(), "") << control.toStdString();
        }

        // The gallery lists the prompt-only task first.
        m_model->choosePresentation(true);
        view().settle();
        const QAccessibleInterface *card = node("cardOpen:" + m_a2);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->text(QAccessible::Description), QString::fromUtf16(c.card));
    }
}

// Each folder header's buttons read with the folder they act on, in each language's order, where
// the list holds a header for every folder; their tips stay short.
TEST_F(QueueView, FolderHeaderButtonsAreReadWithTheirFolder)
{
    const test::AccessibilityOn reader;
    show();
    const QString folder = m_files.filePath(QStringLiteral("in/a"));
    const auto name = [&](const QString &control) {
        const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view().find(control + folder));
        return node ? node->text(QAccessible::Name) : QString();
    };
    const struct
    {
        const char *language;
        const char16_t *remove;
        const char16_t *open;
        const char16_t *collapse;
        const char16_t *expand;
        const char16_t *select;
    } cases[] = {
        {"zhHans", u"移除 %1", u"打开文件夹 %1", u"收起 %1", u"展开 %1", u"选择 %1"},
        {"ko", u"%1 제거", u"%1 폴더 열기", u"%1 접기", u"%1 펼치기", u"%1 선택"},
        {"ja", u"%1を外す", u"%1フォルダを開く", u"%1を折りたたむ", u"%1を展開", u"%1を選択"},
        {"en", u"Remove %1", u"Open folder %1", u"Collapse %1", u"Expand %1", u"Select %1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        view().stores().setLanguage(QString::fromLatin1(c.language));
        view().settle();
        EXPECT_EQ(name("rootRemove:"), QString::fromUtf16(c.remove).arg(folder));
        EXPECT_EQ(name("rootOpenFolder:"), QString::fromUtf16(c.open).arg(folder));
        EXPECT_EQ(name("rootChevron:"), QString::fromUtf16(c.collapse).arg(folder));
        view().click("rootChevron:" + folder);
        EXPECT_EQ(name("rootChevron:"), QString::fromUtf16(c.expand).arg(folder));
        view().click("rootChevron:" + folder);
        view().click("queueSelectionToggle");
        EXPECT_EQ(name("rootSelectAll:"), QString::fromUtf16(c.select).arg(folder));
        view().click("queueSelectionToggle");
    }
    EXPECT_EQ(view().property("rootRemove:" + folder, "tip").toString(), "Remove this path");
    EXPECT_EQ(view().property("rootOpenFolder:" + folder, "tip").toString(), "Open Folder");
}

// The waiting count is shown whole whenever its text changes, in a longer language too.
TEST_F(QueueView, TheWaitingCountGrowsWithItsText)
{
    show();
    for (const char *language : {"en", "ja", "ko"}) {
        for (const int standby : {0, 12345}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(standby));
            view().stores().setLanguage(QString::fromLatin1(language));
            m_engine.m_standby = standby;
            publishJobs();
            const QQuickItem *count = view().find("queueWaitingCount");
            EXPECT_FALSE(count->property("truncated").toBool()) << view().text("queueWaitingCount").toStdString();
            EXPECT_GE(count->width() + 0.5, count->implicitWidth());
            EXPECT_EQ(view().text("queueWaitingCount").contains(QStringLiteral("12,345")), standby == 12345);
        }
    }
}

TEST_F(QueueView, ASearchLeavingOnlyThePromptTaskShowsTheFlatListWhoseRowSelectsNothing)
{
    const test::AccessibilityOn reader;
    show();
    view().typeText("searchFieldInput", "AI-gen");
    EXPECT_TRUE(view().isVisible("queueFlatList"));
    // Its remove button names the task by what it is, as the card's does.
    const QAccessibleInterface *remove = QAccessible::queryAccessibleInterface(view().find("rowRemove:" + promptOnly));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(QAccessible::Name), "Remove the AI-generated task");
    view().click("rowTitle:" + promptOnly);
    EXPECT_TRUE(m_engine.m_calls.isEmpty());
    EXPECT_FALSE(view().findObject("rowReveal:" + promptOnly) && view().isVisible("rowReveal:" + promptOnly));
    // Its row is the list's Tab stop: its area, read as the task, then its button.
    EXPECT_EQ(walk(QStringLiteral("queueSearchField"), {QStringLiteral("row")}, Qt::NoModifier),
              (QStringList{"rowArea:" + promptOnly, "rowRemove:" + promptOnly, QStringLiteral("queueAddButton")}));
}

TEST_F(QueueView, SelectionToolsActOnVisibleTasksAndRootsSelectTheirImages)
{
    show();
    const QString rootB = m_files.filePath(QStringLiteral("in/b"));
    view().click("queueSelectionToggle");
    view().click("rootSelectAll:" + rootB);
    EXPECT_EQ(view().text("queueSelectedCount"), "2");
    EXPECT_TRUE(view().property("rowSelect:" + m_b1, "tip").isValid());

    view().typeText("searchFieldInput", "three");
    EXPECT_EQ(view().text("queueSelectedCount"), "1");
    view().click("queueExcludeSelected");
    EXPECT_EQ(m_engine.m_calls, QStringList{"remove " + m_b1});
    EXPECT_EQ(m_state.selectedQueuePaths(), QSet<QString>{m_b2});
    EXPECT_FALSE(view().isEnabled("queueExcludeSelected"));

    view().click("queueSelectionToggle");
    EXPECT_TRUE(m_state.selectedQueuePaths().isEmpty());
}

TEST_F(QueueView, ARunDisablesEditingButNotRevealFoldOrSelection)
{
    m_engine.m_running = true;
    show();
    const QString rootA = m_files.filePath(QStringLiteral("in/a"));
    for (const QString &name : {"rowRemove:" + m_a1, "rowRegenerate:" + m_a1, "rootRemove:" + rootA,
                                QStringLiteral("queueAddButton"), QStringLiteral("queueRescanButton"),
                                QStringLiteral("queueClearButton")})
        EXPECT_FALSE(view().isEnabled(name)) << name.toStdString();
    for (const QString &name : {"rowReveal:" + m_a1, "rootChevron:" + rootA, "rootOpenFolder:" + rootA,
                                QStringLiteral("queueSelectionToggle"), QStringLiteral("queueToolsButton"),
                                QStringLiteral("queueViewMenu"), QStringLiteral("queueGalleryButton")})
        EXPECT_TRUE(view().isEnabled(name)) << name.toStdString();

    view().click("rowReveal:" + m_a1);
    view().click("rootOpenFolder:" + rootA);
    EXPECT_EQ(m_desktop.calls, (QStringList{"reveal " + m_a1, "open " + rootA}));
    m_model->dragOver(true);
    view().settle();
    EXPECT_FALSE(view().isVisible("queueDropIndicator"));
    EXPECT_FALSE(m_model->drop({QUrl::fromLocalFile(m_b1)}));
}

// The presentation menu reads as the setting it chooses, its button with the view in force joined
// as each language joins a label and its value; its rows check that view alone. A row chosen by the
// pointer or by the keys switches the view, and the keys go back to the button as the menu closes,
// by a choice or by Escape.
TEST_F(QueueView, ThePresentationMenuIsNamedAndChecksTheViewInForce)
{
    const test::AccessibilityOn reader;
    show();
    const struct
    {
        const char *language;
        const char16_t *menu;
        const char16_t *list;
        const char16_t *gallery;
    } cases[] = {
        {"zhHans", u"队列布局", u"队列布局：列表", u"队列布局：画廊"},
        {"ko", u"대기열 레이아웃", u"대기열 레이아웃: 목록", u"대기열 레이아웃: 갤러리"},
        {"ja", u"キューのレイアウト", u"キューのレイアウト：リスト", u"キューのレイアウト：ギャラリー"},
        {"en", u"Queue layout", u"Queue layout: List", u"Queue layout: Gallery"},
    };
    QQuickItem *button = view().find(QStringLiteral("queueViewMenu"));
    ASSERT_NE(button, nullptr);
    const auto name = [](QQuickItem *item) { return QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name); };
    // Opens the menu and checks what it shows and reads; the row that has the keys.
    const auto open = [&](bool byKeyboard, const QString &menuName, int current) -> QPointer<QObject> {
        if (byKeyboard) {
            button->forceActiveFocus(Qt::TabFocusReason);
            view().pressKey(Qt::Key_Space);
        } else {
            view().click(QStringLiteral("queueViewMenu"));
        }
        const QPointer<QObject> menu = view().findObject(QStringLiteral("queueViewChoices"));
        if (!menu || !menu->property("opened").toBool()) {
            ADD_FAILURE() << "the menu did not open";
            return menu;
        }
        QQuickItem *popup = AccessiblePopup::itemOf(menu);
        EXPECT_EQ(test::dialogMismatch(popup), "");
        EXPECT_EQ(name(popup), menuName);
        EXPECT_EQ(focused(), view().find("choiceMenuRow" + QString::number(current))) << "the view in force has the keys";
        for (int row = 0; row < 2; ++row) {
            const QString index = QString::number(row);
            EXPECT_EQ(view().isVisible("choiceMenuCheck" + index), row == current) << row;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(view().find("choiceMenuRow" + index))->state().checked, row == current)
                << row;
        }
        return menu;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        view().stores().setLanguage(QString::fromLatin1(c.language));
        m_model->choosePresentation(false);
        view().settle();
        const QString menuName = QString::fromUtf16(c.menu);
        EXPECT_EQ(name(button), QString::fromUtf16(c.list));
        EXPECT_EQ(view().property("queueViewMenu", "tip").toString(), menuName);

        // Rows: the gallery, then the list.
        open(false, menuName, 1);
        view().click(QStringLiteral("choiceMenuRow0"));
        EXPECT_EQ(m_state.queuePresentation(), QueuePresentation::gallery);
        EXPECT_TRUE(view().isVisible("queueGalleryList"));
        EXPECT_EQ(name(button), QString::fromUtf16(c.gallery));
        // Away from where the next menu's rows come: a row under the pointer takes the highlight.
        QTest::mouseMove(view().window(), QPoint(1, 1));
        view().settle();

        QPointer<QObject> menu = open(true, menuName, 0);
        view().pressKey(Qt::Key_Down);
        view().pressKey(Qt::Key_Return);
        EXPECT_FALSE(menu && menu->property("opened").toBool());
        EXPECT_EQ(m_state.queuePresentation(), QueuePresentation::list);
        EXPECT_EQ(focused(), button) << "a choice gives the keys back to the button";

        menu = open(true, menuName, 1);
        view().pressKey(Qt::Key_Up);
        view().pressKey(Qt::Key_Escape);
        EXPECT_FALSE(menu && menu->property("opened").toBool());
        EXPECT_EQ(m_state.queuePresentation(), QueuePresentation::list) << "Escape chooses nothing";
        EXPECT_EQ(focused(), button) << "Escape gives the keys back to the button";
    }
}

// The header's controls are one value: a refresh that changes none of them announces nothing.
TEST_F(QueueView, TheHeaderIsAnnouncedOnlyWhenOneOfItsControlsChanges)
{
    show();
    const QString expandedSymbol = view().property("queueToolsButton", "symbol").toString();
    QSignalSpy header(m_model.get(), &QueueViewModel::headerChanged);
    Q_EMIT m_engine.changed();
    EXPECT_EQ(header.size(), 0);

    view().click("queueToolsButton");
    EXPECT_EQ(header.size(), 1);
    EXPECT_NE(view().property("queueToolsButton", "symbol").toString(), expandedSymbol);
    EXPECT_EQ(view().property("queueToolsButton", "symbol").toString(), m_model->header().toolsSymbol);
}

TEST_F(QueueView, FreeModeHidesRegenerate)
{
    m_engine.m_freeMode = true;
    show();
    EXPECT_FALSE(view().isVisible("rowRegenerate:" + m_a1));
    view().click("queueSelectionToggle");
    EXPECT_FALSE(view().isVisible("queueRegenerateSelected"));
}

TEST_F(QueueView, PromptOnlyWorkspaceShowsTheFlatListAndRefusesImages)
{
    m_state.setQueuePresentation(QueuePresentation::gallery);
    m_engine.m_images.clear();
    m_engine.m_roots.clear();
    show(LumerantWorkflow::promptOnly);
    EXPECT_TRUE(view().isVisible("queueFlatList"));
    EXPECT_FALSE(view().isVisible("queueBatchTools"));
    EXPECT_FALSE(view().isVisible("queueAddButton"));
    EXPECT_TRUE(view().isVisible("queuePromptHint"));
    EXPECT_FALSE(view().isVisible("queueViewMenu"));
    EXPECT_EQ(view().property("queueTitleTip", "text").toString(),
              Localizer::tableText(QStringLiteral("promptTaskQueueHelp"), AppLanguage::en));

    m_model->dragOver(true);
    EXPECT_FALSE(m_state.queueDropTargeted());
    EXPECT_FALSE(m_model->drop({QUrl::fromLocalFile(m_a1)}));

    m_engine.m_jobs.clear();
    publishJobs();
    EXPECT_TRUE(view().isVisible("queueEmptyState"));
    EXPECT_FALSE(view().isVisible("queueEmptyDescription"));
    view().click("queueEmptyState");
    EXPECT_TRUE(m_engine.m_calls.isEmpty());
}

TEST_F(QueueView, DropsHighlightAndCountOnlyWhatTheEngineTook)
{
    show();
    m_model->dragOver(true);
    view().settle();
    EXPECT_TRUE(view().isVisible("queueDropIndicator"));
    EXPECT_FALSE(m_model->drop({QUrl(QStringLiteral("https://example.com/a.png"))}));
    EXPECT_TRUE(m_engine.m_calls.isEmpty());
    EXPECT_FALSE(view().isVisible("queueDropIndicator"));

    m_engine.m_inputsTaken = 0;
    EXPECT_FALSE(m_model->drop({QUrl::fromLocalFile(m_a1)}));
    m_engine.m_inputsTaken = 1;
    EXPECT_TRUE(m_model->drop({QUrl::fromLocalFile(m_a1), QUrl(QStringLiteral("https://example.com/b.png"))}));
    EXPECT_EQ(m_engine.m_calls, (QStringList{"load 1", "load 1"}));
}

TEST_F(QueueView, EmptyQueueOffersTheChooserAndTheGalleryButtonRests)
{
    m_engine.m_images.clear();
    m_engine.m_roots.clear();
    m_engine.m_jobs.clear();
    show();
    EXPECT_FALSE(view().isEnabled("queueGalleryButton"));
    EXPECT_TRUE(view().isVisible("queueEmptyDescription"));
    view().click("queueEmptyState");
    EXPECT_EQ(m_engine.m_calls, QStringList{"choose"});
}

TEST_F(QueueView, GalleryCardOpensThePreviewWhoseKeysStepTasksAndResults)
{
    const test::AccessibilityOn reader;
    show();
    m_model->choosePresentation(true);
    view().settle();
    ASSERT_TRUE(view().isVisible("queueGalleryList"));
    view().click("cardImage:" + m_a2);
    ASSERT_TRUE(view().property("workspacePreviewSheet", "opened").toBool());
    EXPECT_EQ(m_engine.m_calls, QStringList{"select " + m_a2});
    // The third card, after the prompt-only card and the first image.
    EXPECT_EQ(view().text("workspacePreviewSheet.taskCounter"), "3 of 5");
    EXPECT_EQ(view().text("workspacePreviewSheet.resultCounter"), "1 of 1");
    EXPECT_TRUE(view().isVisible("workspacePreviewSheet.openResult"));

    view().pressKey(Qt::Key_Down);
    EXPECT_EQ(view().text("workspacePreviewSheet.taskCounter"), "4 of 5");
    EXPECT_EQ(view().text("workspacePreviewSheet.resultCounter"), "0 of 0");
    // A screen reader reads where the arrows took the preview, as the counters show it.
    for (const char *counter : {"workspacePreviewSheet.taskCounter", "workspacePreviewSheet.resultCounter"}) {
        const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view().find(QString::fromLatin1(counter)));
        ASSERT_TRUE(node) << counter;
        EXPECT_EQ(node->text(QAccessible::Name), view().text(QString::fromLatin1(counter))) << counter;
    }
    // The pictures hold the keys, so their description tells the step: the task and its place.
    const QAccessibleInterface *pictures = QAccessible::queryAccessibleInterface(view().find("workspacePreviewSheet.panes"));
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->text(QAccessible::Description), QFileInfo(m_b1).fileName() + ", 4 of 5");
    EXPECT_FALSE(view().isVisible("workspacePreviewSheet.openResult"));
    EXPECT_EQ(m_engine.m_calls.last(), "select " + m_b1);
    view().pressKey(Qt::Key_Up);
    view().click("workspacePreviewSheet.openResult");
    view().click("workspacePreviewSheet.revealResult");
    EXPECT_EQ(m_desktop.calls, (QStringList{"open " + m_result, "reveal " + m_result}));

    view().pressKey(Qt::Key_Escape);
    EXPECT_FALSE(m_state.queuePreviewSelection());
    EXPECT_FALSE(view().findObject("workspacePreviewSheet.content") && view().isVisible("workspacePreviewSheet.content"));
}

TEST_F(QueueView, OpenAndRevealOfAResultThatIsNoImageDoNothing)
{
    QFile script(m_files.filePath(QStringLiteral("evil.png")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho hi\n");
    script.close();
    m_engine.m_jobs = {queueJob(m_a1, 0, JobStatus::completed, script.fileName())};
    show();
    m_state.setQueuePreviewSelection(m_a1);
    view().settle();
    ASSERT_TRUE(view().isVisible("workspacePreviewSheet.openResult"));
    view().click("workspacePreviewSheet.openResult");
    view().click("workspacePreviewSheet.revealResult");
    EXPECT_TRUE(m_desktop.calls.isEmpty());
}

TEST_F(QueueView, TheGallerySheetSharesSearchAndSelectionAndItsPreviewAloneTakesKeys)
{
    show();
    view().click("queueGalleryButton");
    ASSERT_TRUE(view().property("queueGallerySheet", "opened").toBool());
    EXPECT_EQ(view().text("gallerySheetCount"), "5");
    // One Close among the stops: Tab from the last one comes round to the sheet's first, its ×.
    view().find("gallerySheetAdd")->forceActiveFocus(Qt::TabFocusReason);
    view().pressKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), view().find("gallerySheetClose"));
    m_model->setSearch("e.png");
    view().settle();
    EXPECT_EQ(view().property("gallerySheetSearch", "text").toString(), "e.png");
    EXPECT_EQ(view().text("gallerySheetCount"), "2");

    view().click("gallerySheetSelectionMode");
    view().click("gallerySheetSelectAll");
    EXPECT_EQ(view().text("gallerySheetSelectedCount"), "Selected 2");
    EXPECT_TRUE(m_state.selectionMode());
    view().click("gallerySheetSelectionMode");

    QSignalSpy workspacePreview(m_model.get(), &QueueViewModel::previewSheetChanged);
    view().click("cardImage:" + m_a1);
    ASSERT_TRUE(view().property("galleryPreviewSheet", "opened").toBool());
    EXPECT_FALSE(m_state.queuePreviewSelection());
    EXPECT_EQ(workspacePreview.size(), 0);
    EXPECT_EQ(view().text("galleryPreviewSheet.taskCounter"), "1 of 2");
    view().pressKey(Qt::Key_Down);
    EXPECT_EQ(m_engine.m_calls.last(), "select " + m_b1) << "the next card, not the next image the search hides";
    EXPECT_EQ(view().text("galleryPreviewSheet.taskCounter"), "2 of 2");
    view().pressKey(Qt::Key_Escape);
    EXPECT_FALSE(m_model->galleryPreviewSheet());
    EXPECT_TRUE(m_state.isQueueGalleryPresented());
    view().pressKey(Qt::Key_Escape);
    EXPECT_FALSE(m_state.isQueueGalleryPresented());
    EXPECT_EQ(m_state.queueSearch(), "e.png");
}

// The arrows move the keys from card to card as the cards lie in the grid (two columns in the panel,
// three in the sheet), the ring drawn on each; Return opens a card's preview, and Escape brings the
// keys back to the card of the task the preview showed last.
class QueueViewKeys : public QueueView, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(QueueViewKeys, ArrowsMoveTheKeysFromCardToCardAndReturnOpensItsPreview)
{
    const test::AccessibilityOn reader;
    showWithRing();
    view().stores().setAppearance(QString::fromLatin1(GetParam()));
    // Cards: the prompt-only task, then one, two, three, four.
    const QStringList cards{promptOnly, m_a1, m_a2, m_b1, m_b2};
    const auto card = [this, &cards](int index) { return view().find("cardOpen:" + cards.at(index)); };
    m_model->choosePresentation(true);
    view().settle();
    card(0)->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), card(2)) << "the panel's grid has two columns";
    EXPECT_EQ(ringTarget(), card(2));
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), card(3));
    press(Qt::Key_Return);
    ASSERT_TRUE(view().property("workspacePreviewSheet", "opened").toBool());
    EXPECT_EQ(view().text("workspacePreviewSheet.taskCounter"), "4 of 5");
    press(Qt::Key_Up);
    press(Qt::Key_Escape);
    ASSERT_FALSE(view().property("workspacePreviewSheet", "opened").toBool());
    EXPECT_EQ(focused(), card(2)) << "the panel's card of the task shown last";
    EXPECT_EQ(ringTarget(), card(2));

    m_model->choosePresentation(false);
    view().settle();
    view().find(QStringLiteral("queueGalleryButton"))->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(view().property("queueGallerySheet", "opened").toBool());
    for (int tab = 0; tab < 8 && focused() != card(0); ++tab)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), card(0));
    struct Step
    {
        int key;
        int card;
    };
    // Down from the second card reaches the one below it; at either end a key stays; End and Home
    // go to the last and the first card.
    for (const Step &step : {Step{Qt::Key_Right, 1}, Step{Qt::Key_Down, 4}, Step{Qt::Key_Up, 1}, Step{Qt::Key_Left, 0},
                             Step{Qt::Key_Left, 0}, Step{Qt::Key_Up, 0}, Step{Qt::Key_End, 4}, Step{Qt::Key_Home, 0},
                             Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 2}}) {
        press(step.key);
        EXPECT_EQ(focused(), card(step.card)) << "key " << step.key << " to card " << step.card;
        EXPECT_EQ(ringTarget(), card(step.card));
    }
    view().savePng(QStringLiteral("queue-gallery-sheet-keys-") + QString::fromLatin1(GetParam()));
    press(Qt::Key_Return);
    ASSERT_TRUE(view().property("galleryPreviewSheet", "opened").toBool());
    EXPECT_EQ(view().text("galleryPreviewSheet.taskCounter"), "3 of 5") << "the task of the third card";
    // The preview takes the arrows where its ring goes round the pictures they step through.
    QQuickItem *panes = view().find(QStringLiteral("galleryPreviewSheet.panes"));
    EXPECT_EQ(focused(), panes);
    EXPECT_EQ(ringTarget(), panes);
    EXPECT_TRUE(view().isVisible(QStringLiteral("focusRing")));
    view().savePng(QStringLiteral("queue-preview-sheet-keys-") + QString::fromLatin1(GetParam()));
    press(Qt::Key_Down);
    EXPECT_EQ(view().text("galleryPreviewSheet.taskCounter"), "4 of 5");
    EXPECT_EQ(ringTarget(), panes);
    EXPECT_EQ(test::accessibleMismatch(panes).toStdString(), "");
    EXPECT_EQ(test::accessibleContentMismatch(panes).toStdString(), "");
    press(Qt::Key_Escape);
    EXPECT_FALSE(view().property("galleryPreviewSheet", "opened").toBool());
    EXPECT_TRUE(view().property("queueGallerySheet", "opened").toBool());
    EXPECT_EQ(focused(), card(3)) << "the card of the task shown last, not the one the preview opened from";
    EXPECT_EQ(ringTarget(), card(3));
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), card(2)) << "the arrows go on from there";

    // Opened by the pointer, the preview takes the arrows at once; its ring waits for a key.
    view().click("cardImage:" + cards.at(2));
    ASSERT_TRUE(view().property("galleryPreviewSheet", "opened").toBool());
    panes = view().find(QStringLiteral("galleryPreviewSheet.panes"));
    EXPECT_EQ(focused(), panes);
    EXPECT_EQ(ringTarget(), nullptr);
    press(Qt::Key_Right);
    EXPECT_EQ(ringTarget(), panes);
    const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(panes);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), "Image preview");
    EXPECT_EQ(test::accessibleContentMismatch(panes).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Appearances, QueueViewKeys, ::testing::Values("light", "dark"));

struct ScrolledGridCase
{
    const char *name;
    bool inSheet;
    const char *search;
    // Where the arrows leave the keys: the steps down, then up.
    int down;
    int up;
    int keysCard;
    const char *appearance;
};

void PrintTo(const ScrolledGridCase &row, std::ostream *out)
{
    *out << row.name;
}

// A grid of thirty tasks, scrolled by the arrows: the grid makes and recycles its cards in the
// order it scrolls, yet Tab from the search field enters it at the card the arrows left the keys on
// and leaves it after that card's buttons, and Shift+Tab walks the same way back.
class QueueScrolledGridKeys : public QueueView, public ::testing::WithParamInterface<ScrolledGridCase>
{
protected:
    void SetUp() override
    {
        m_engine.m_images.clear();
        for (int item = 1; item <= 30; ++item)
            m_engine.m_images.append(writeImage(QStringLiteral("item-%1.png").arg(item, 2, 10, QLatin1Char('0')), Qt::darkCyan));
        m_engine.m_roots = {{m_files.path(), m_engine.m_images}};
        m_engine.m_jobs.clear();
    }

    QQuickItem *card(int index) { return view().find("cardOpen:" + m_engine.m_images.at(index)); }

    QStringList walk(const QString &start, Qt::KeyboardModifiers modifiers)
    {
        return QueueView::walk(start, {QStringLiteral("card")}, modifiers);
    }
};

TEST_P(QueueScrolledGridKeys, TabEntersAtTheKeysCardAndLeavesAfterIt)
{
    const ScrolledGridCase &row = GetParam();
    showWithRing();
    view().stores().setAppearance(QString::fromLatin1(row.appearance));
    m_model->choosePresentation(true);
    if (row.inSheet)
        m_model->openGallery();
    view().settle();
    const QString search = QString::fromLatin1(row.search);
    const QStringList fresh = walk(search, Qt::NoModifier);
    ASSERT_GE(fresh.size(), 2) << fresh.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(fresh.first(), "cardOpen:" + m_engine.m_images.first()) << "a fresh grid starts at its first card";

    card(0)->forceActiveFocus(Qt::TabFocusReason);
    for (int step = 0; step < row.down; ++step)
        press(Qt::Key_Down);
    for (int step = 0; step < row.up; ++step)
        press(Qt::Key_Up);
    ASSERT_EQ(focused(), card(row.keysCard));
    view().savePng(QStringLiteral("queue-scrolled-grid-") + QString::fromLatin1(row.name));

    QStringList expected = fresh;
    expected.replaceInStrings(m_engine.m_images.first(), m_engine.m_images.at(row.keysCard));
    const QStringList forward = walk(search, Qt::NoModifier);
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(ringTarget(), focused());
    // Shift+Tab from the control after the grid: the same card's stops the other way round, then
    // the controls before the grid.
    QStringList back = walk(forward.last(), Qt::ShiftModifier);
    ASSERT_FALSE(back.isEmpty());
    back.removeLast();
    QStringList inGrid = forward.mid(0, forward.size() - 1);
    std::reverse(inGrid.begin(), inGrid.end());
    EXPECT_EQ(back, inGrid);
    EXPECT_EQ(view().takeWarnings(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Grids, QueueScrolledGridKeys,
                         ::testing::Values(ScrolledGridCase{"sheetDownAndBack", true, "gallerySheetSearch", 12, 12, 0, "light"},
                                           ScrolledGridCase{"sheetLeftLower", true, "gallerySheetSearch", 12, 3, 18, "dark"},
                                           ScrolledGridCase{"panelDownAndBack", false, "queueSearchField", 12, 12, 0, "dark"},
                                           ScrolledGridCase{"panelLeftLower", false, "queueSearchField", 12, 2, 20, "light"}),
                         [](const auto &row) { return std::string(row.param.name); });

// Three folders of ten images in the list at the window's smallest size: the list makes and
// recycles its rows in the order it scrolls, yet the keys walk every folder header and row once, in
// order, each header read as its folder; Tab comes into the list where the keys were left and goes
// on past that row's buttons, however the list was scrolled.
class QueueScrolledListKeys : public QueueView, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        m_engine.m_images.clear();
        m_engine.m_roots.clear();
        m_engine.m_jobs.clear();
        for (const QString &folder : {QStringLiteral("in/a"), QStringLiteral("in/b"), QStringLiteral("in/c")}) {
            QDir(m_files.path()).mkpath(folder);
            QStringList images;
            for (int item = 1; item <= 10; ++item)
                images.append(writeImage(folder + QStringLiteral("/item-%1.png").arg(item, 2, 10, QLatin1Char('0')), Qt::darkCyan));
            m_engine.m_images += images;
            m_engine.m_roots.append({m_files.filePath(folder), images});
            m_entries.append("rootArea:" + m_files.filePath(folder));
            for (const QString &image : std::as_const(images))
                m_entries.append("rowArea:" + image);
        }
    }

    // Whether the focused control lies whole within the list's view.
    bool focusedShowsWhole()
    {
        const QQuickItem *list = view().find(QStringLiteral("queueRootSections"));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF control = focused()->mapRectToScene(QRectF(0, 0, focused()->width(), focused()->height()));
        return shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(control);
    }

    // The header and row areas the keys come to, in the list's order.
    QStringList m_entries;
};

TEST_P(QueueScrolledListKeys, ArrowsWalkEveryHeaderAndRowOnceAndTabEntersWhereTheyWereLeft)
{
    const test::AccessibilityOn reader;
    showWithRing(QSize(980, 680), 300);
    view().stores().setAppearance(QString::fromLatin1(GetParam()));
    view().settle();
    const QStringList inList{QStringLiteral("root"), QStringLiteral("row")};
    const QString firstFolder = m_engine.m_roots.first().root;
    const QStringList fresh = walk(QStringLiteral("queueSearchField"), inList, Qt::NoModifier);
    EXPECT_EQ(fresh, (QStringList{"rootArea:" + firstFolder, "rootRemove:" + firstFolder, "rootOpenFolder:" + firstFolder,
                                  "rootChevron:" + firstFolder, "queueAddButton"}))
        << "a fresh list starts at its first folder's header";

    view().find(m_entries.first())->forceActiveFocus(Qt::TabFocusReason);
    view().settle();
    QStringList down{focusedName()};
    for (int step = 1; step < m_entries.size(); ++step) {
        press(Qt::Key_Down);
        down.append(focusedName());
        EXPECT_EQ(ringTarget(), focused()) << focusedName().toStdString();
        EXPECT_TRUE(focusedShowsWhole()) << focusedName().toStdString();
        if (step == 11)
            view().savePng(QStringLiteral("queue-scrolled-list-header-") + QString::fromLatin1(GetParam()));
    }
    EXPECT_EQ(down, m_entries);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), m_entries.last()) << "the last row keeps the keys";
    const QAccessibleInterface *header = QAccessible::queryAccessibleInterface(view().find(m_entries.at(22)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(QAccessible::Name), m_engine.m_roots.at(2).root + QStringLiteral(", 10 images"));
    EXPECT_EQ(test::accessibleMismatch(view().find(m_entries.at(22))).toStdString(), "");

    struct Step
    {
        int key;
        int entry;
    };
    // Home and End go to either end.
    for (const Step &step : {Step{Qt::Key_Home, 0}, Step{Qt::Key_End, 32}, Step{Qt::Key_Up, 31}, Step{Qt::Key_Up, 30}, Step{Qt::Key_Up, 29}}) {
        press(step.key);
        EXPECT_EQ(focusedName(), m_entries.at(step.entry)) << "key " << step.key;
    }
    EXPECT_TRUE(focusedShowsWhole());
    view().savePng(QStringLiteral("queue-scrolled-list-") + QString::fromLatin1(GetParam()));
    const QString keysImage = m_engine.m_roots.at(2).images.at(6);
    QStringList expected{"rowArea:" + keysImage, "rowRemove:" + keysImage, "rowReveal:" + keysImage, "rowRegenerate:" + keysImage,
                         QStringLiteral("queueAddButton")};
    const QStringList forward = walk(QStringLiteral("queueSearchField"), inList, Qt::NoModifier);
    EXPECT_EQ(forward, expected);
    // Shift+Tab from the control after the list: the same row's stops the other way round.
    QStringList back = walk(QStringLiteral("queueAddButton"), inList, Qt::ShiftModifier);
    expected.removeLast();
    std::reverse(expected.begin(), expected.end());
    ASSERT_FALSE(back.isEmpty());
    back.removeLast();
    EXPECT_EQ(back, expected);

    view().find("rowArea:" + keysImage)->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Home);
    press(Qt::Key_PageDown);
    const qsizetype paged = m_entries.indexOf(focusedName());
    EXPECT_GT(paged, 1) << "a page is more than a row";
    EXPECT_TRUE(focusedShowsWhole());
    press(Qt::Key_PageDown);
    EXPECT_GT(m_entries.indexOf(focusedName()), paged);
    press(Qt::Key_PageUp);
    EXPECT_NEAR(m_entries.indexOf(focusedName()), paged, 1) << "back by what the list shows, a folder's header more or less";

    // The row the keys are on goes (its Remove pressed): the keys stay in the list, on the row
    // that takes its place, drawn.
    const QString removed = focusedName().section(u':', 1);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "rowRemove:" + removed);
    for (QueueRootInput &root : m_engine.m_roots)
        root.images.removeAll(removed);
    m_engine.m_images.removeAll(removed);
    Q_EMIT m_engine.inputsChanged();
    view().settle();
    EXPECT_TRUE(focusedName().startsWith(QStringLiteral("rowArea:")) || focusedName().startsWith(QStringLiteral("rootArea:")))
        << focusedName().toStdString();
    EXPECT_EQ(ringTarget(), focused());
    EXPECT_EQ(view().takeWarnings(), QStringList());
}

// A page moves by the entries the list shows, from a folder's header as from a row, at the smallest
// and at the ideal window: Page Down from the entry at the top of the list lands on the last entry
// the list showed whole, and the next page goes about as far again.
TEST_P(QueueScrolledListKeys, APageIsWhatTheListShowsFromAHeaderAsFromARow)
{
    for (const QSize window : {QSize(980, 680), QSize(1180, 763)}) {
        m_view.reset();
        showWithRing(window, 300);
        view().stores().setAppearance(QString::fromLatin1(GetParam()));
        QQuickItem *list = view().find(QStringLiteral("queueRootSections"));
        ASSERT_NE(list, nullptr);
        const auto *content = list->property("contentItem").value<QQuickItem *>();
        // Whether the entry whose area has `name` lay whole in the list scrolled to `top`; an entry
        // waiting in the pool for reuse is hidden.
        const auto liesWhole = [list, content](const QString &name, qreal top) {
            for (const QQuickItem *entry : content->childItems()) {
                if (entry->isVisible() && entry->findChild<QQuickItem *>(name))
                    return entry->y() >= top - 0.5 && entry->y() + entry->height() <= top + list->height() + 0.5;
            }
            return false;
        };
        // The second folder's header, then its first row.
        for (const int start : {11, 12}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 from %3").arg(window.width()).arg(window.height()).arg(m_entries.at(start)).toStdString());
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, start), Q_ARG(int, 0));
            view().settle();
            view().find(m_entries.at(start))->forceActiveFocus(Qt::TabFocusReason);
            // As one who came by the keys: the ring goes round the entry, and the list shows it
            // whole (→ is no key of a list).
            press(Qt::Key_Right);
            const qreal top = list->property("contentY").toReal();
            press(Qt::Key_PageDown);
            const int landed = int(m_entries.indexOf(focusedName()));
            ASSERT_GT(landed, start + 1) << "a page is more than a row";
            EXPECT_TRUE(liesWhole(m_entries.at(landed), top)) << "beyond what the list showed";
            EXPECT_FALSE(liesWhole(m_entries.at(landed + 1), top)) << "short of what the list showed";
            press(Qt::Key_PageDown);
            EXPECT_NEAR(m_entries.indexOf(focusedName()) - landed, landed - start, 1) << "the next page";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, QueueScrolledListKeys, ::testing::Values("light", "dark"));

// The layout chosen in the presentation menu is the workflow's: the page made again as it comes
// back (a new view state and queue) and the next launch (the preferences read again) show it, and
// the other workflows keep their own.
TEST_F(QueueView, TheChosenLayoutStaysAcrossPageChangesAndLaunches)
{
    show();
    view().click(QStringLiteral("queueViewMenu"));
    view().click(QStringLiteral("choiceMenuRow0"));
    ASSERT_TRUE(view().isVisible("queueGalleryList"));
    const auto shownOnAPageMadeAgain = [this](Preferences &preferences, LumerantWorkflow workflow) {
        WorkspaceViewState state;
        const QueueViewModel queue(m_engine, state, m_desktop, preferences, workflow, isExistingRegularFile,
                                   ImageFiles::isOpenableImageFile);
        return queue.jobListKind();
    };
    EXPECT_EQ(shownOnAPageMadeAgain(m_preferences, LumerantWorkflow::productModel), QueueViewModel::JobListKind::Gallery);
    EXPECT_EQ(shownOnAPageMadeAgain(m_preferences, LumerantWorkflow::faceSwap), QueueViewModel::JobListKind::RootSections);
    Preferences relaunched(m_preferences.domain(), m_settings.path());
    EXPECT_EQ(shownOnAPageMadeAgain(relaunched, LumerantWorkflow::productModel), QueueViewModel::JobListKind::Gallery);

    m_model->choosePresentationValue(QStringLiteral("list"));
    Preferences again(m_preferences.domain(), m_settings.path());
    EXPECT_EQ(shownOnAPageMadeAgain(again, LumerantWorkflow::productModel), QueueViewModel::JobListKind::RootSections);
}

TEST_F(QueueView, TheGallerySheetsEmptyStateExplainsTheAddButton)
{
    show();
    m_state.setQueueGalleryPresented(true);
    m_model->setSearch("nothing matches this");
    view().settle();
    EXPECT_TRUE(view().isVisible("gallerySheetEmpty"));
    EXPECT_EQ(view().text("gallerySheetEmptyDescription"), Localizer::tableText(QStringLiteral("addQueueHelp"), AppLanguage::en));
    view().click("gallerySheetEmpty");
    EXPECT_TRUE(m_engine.m_calls.isEmpty());
    view().click("gallerySheetAdd");
    EXPECT_EQ(m_engine.m_calls, QStringList{"choose"});
}

// The panel as list (its presentation menu open) and gallery, the gallery sheet and the preview
// sheet, in every language and both appearances; nothing visible reads as a raw key.
class QueueScreenshots : public QueueView, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(QueueScreenshots, RenderWithoutRawKeys)
{
    const auto [language, scheme] = GetParam();
    m_engine.m_jobs.append(queueJob(m_b1, 0, JobStatus::generating));
    m_engine.m_jobs.append(queueJob(m_b2, 0, JobStatus::stopped));
    show(LumerantWorkflow::productModel, QSize(1180, 763));
    view().stores().setLanguage(language);
    view().stores().setAppearance(scheme);
    const QString suffix = QStringLiteral("-%1-%2").arg(language, scheme);
    const auto shoot = [&](const QString &stem) {
        view().settle();
        EXPECT_EQ(textsThatAreKeys(view().window()->contentItem()), QStringList()) << stem.toStdString();
        EXPECT_TRUE(QFile::exists(view().savePng(stem + suffix)));
    };
    shoot(QStringLiteral("queue-list"));
    view().click(QStringLiteral("queueViewMenu"));
    shoot(QStringLiteral("queue-presentation-menu"));
    EXPECT_EQ(textsThatAreKeys(AccessiblePopup::itemOf(view().findObject(QStringLiteral("queueViewChoices")))), QStringList());
    view().pressKey(Qt::Key_Escape);
    m_model->choosePresentation(true);
    m_model->toggleSelectionMode();
    m_model->toggleSelection(m_a2);
    shoot(QStringLiteral("queue-gallery"));
    m_model->openGallery();
    shoot(QStringLiteral("queue-gallery-sheet"));
    m_model->openGalleryCard(m_a1);
    m_model->toggleSelectionMode();
    m_model->openGalleryCard(m_a2);
    shoot(QStringLiteral("queue-preview-sheet"));
}

INSTANTIATE_TEST_SUITE_P(Variants, QueueScreenshots,
                         ::testing::Values(std::pair{"zhHans", "light"}, std::pair{"zhHans", "dark"},
                                           std::pair{"ko", "light"}, std::pair{"ko", "dark"},
                                           std::pair{"en", "light"}, std::pair{"en", "dark"},
                                           std::pair{"ja", "light"}, std::pair{"ja", "dark"}),
                         [](const auto &variant) { return std::string(variant.param.first) + "_" + variant.param.second; });

} // namespace
} // namespace lumerant::test
