/*
 * Drives the page's QML view through clicks, keys, wheel and drag events, and checks what it shows
 * against the HistoryPage behind it. Each test calls open(), which builds a held library and a
 * page over the given records, loads the view with that page as its "page" property and waits
 * until the server list has finished loading. The fixture keeps every page and library it makes in
 * lists, so a test may open several pages in turn, as the zone and screenshot tests do. A fixed
 * virtual clock makes "today" 10 April 2026, and m_zone is read each time the page asks for its
 * zone. The recovery downloads folder is emptied when a test starts and when it ends.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>

#include <QAccessible>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "design/AccessiblePopup.h"
#include "localisation/Localizer.h"
#include "support/TestImages.h"
#include "support/views/AccessibleState.h"
#include "support/views/ViewHarness.h"
#include "views/history/HistoryCalendar.h"
#include "views/history/RecoveryDownloads.h"
#include "views/history/HistoryPageFixture.h"
#include "views/common/LocaleDates.h"
#include "views/common/PresetsAndHistoryViewSupport.h"
#include "views/common/ViewsTestSupport.h"

namespace lumerant::test {
namespace {

// Builds a date and time in April 2026 with QDateTime's default time spec; the zone that places
// the record on a calendar day goes to recordAt beside it.
QDateTime local(int day, int hour, int minute = 0)
{
    // For example, local(4, 23, 30) is 4 April 2026 at 23:30 and local(9, 10) is 9 April at 10:00.
    return QDateTime(QDate(2026, 4, day), QTime(hour, minute));
}

// The real HistoryView over a page on held library documents, a scripted backend, a virtual
// clock (10 April 2026, noon UTC) and a zone of the test's choice.
class HistoryViewTest : public ::testing::Test
{
protected:
    // English is chosen first so that the tests' English literals, such as "1,204" and "April
    // 2026", match what the view writes.
    HistoryViewTest()
    {
        m_view.stores().setLanguage(QStringLiteral("en"));
        // The folder is the user's real Downloads subfolder, so it is cleared before the download
        // test counts the files it writes there.
        QDir(recoveryFolder()).removeRecursively();
    }
    // Clearing the folder again keeps files from one run out of the Downloads folder afterwards.
    ~HistoryViewTest() override { QDir(recoveryFolder()).removeRecursively(); }

    // Each call makes a fresh library and page and loads a new view over them; an earlier page
    // stays in m_pages, so repeated calls within one test do not destroy a page that a view may
    // still refer to.
    QQuickItem *open(QList<HistoryRecord> records, QList<RemoteHistoryRecord> server = {})
    {
        // The answer is queued before the page is built, so it is waiting whenever the page first
        // asks the fake service for its list; each open() uses up one answer.
        m_service->historyAnswers.push_back(std::move(server));
        // m_library and m_page always point at the most recent open(), which the test's later
        // checks read.
        m_library = m_libraries.emplace_back(std::make_unique<HeldLibrary>(std::move(records))).get();
        m_page = m_pages
                     .emplace_back(std::make_unique<HistoryPage>(*m_library->store, m_view.stores().localizer(), &m_root,
                                                                 m_service, &m_desktop, m_clock))
                     .get();
        // The lambda reads m_zone at each call, so a zone set before open(), as the Santiago case
        // does, is the zone the page uses.
        m_page->setZoneSource([this] { return m_zone; });
        // The view is given the page as its "page" property; a null root means the view failed to
        // load, which each test asserts against.
        QQuickItem *root = m_view.loadSource(pageOnWindowBackground("HistoryView"),
                                             {{QStringLiteral("page"), QVariant::fromValue<QObject *>(m_page)}});
        // The server panel loads asynchronously, so the view is settled only after the page
        // reports that loading has ended.
        EXPECT_TRUE(turnUntil([this] { return !m_page->server().loading(); }));
        m_view.settle();
        return root;
    }

    // Ten records on each of five days, the newest on 9 April.
    QList<HistoryRecord> fiveDays() const
    {
        // Records are added newest first: day 9 index 0 is 20:00 named "d9-0", and day 9 index 9
        // is 11:00 named "d9-9", before any record of day 8.
        QList<HistoryRecord> records;
        for (int day = 9; day >= 5; --day) {
            for (int index = 0; index < 10; ++index)
                records.append(recordAt(local(day, 20 - index), m_zone, QStringLiteral("d%1-%2").arg(day).arg(index)));
        }
        return records;
    }

    // Reads the list's count property, which the tests use as the number of cards left after the
    // filters, search, date and loaded days apply.
    int shownCards() const { return m_view.property(QStringLiteral("historyList"), "count").toInt(); }
    // Looks up a text in the current language, so a test can compare with what the view shows
    // without writing the translation in.
    QString t(const char *key) { return m_view.stores().localizer().t(QString::fromLatin1(key)); }

    // Clicks a named item inside another, for names that more than one dialog uses.
    void clickInside(const QString &outer, const QString &inner)
    {
        // The outer item is found first because dialogs share inner names such as
        // inWindowDialogPrimary; findChild then searches only below that dialog.
        QQuickItem *item = m_view.find(outer)->findChild<QQuickItem *>(inner);
        ASSERT_NE(item, nullptr) << inner.toStdString();
        // QTest takes window coordinates, so the item's centre is mapped into the scene before the
        // click.
        QTest::mouseClick(m_view.window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        m_view.settle();
    }

    // Sends one wheel notch: an angle delta of -120 on y is one standard step toward the end of
    // the list, here the older records.
    void wheelDown()
    {
        QQuickItem *list = m_view.find(QStringLiteral("historyList"));
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // The final false says the delta is not inverted, so the scroll goes down as on an
        // ordinary mouse.
        QWheelEvent event(at, m_view.window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the event synchronously, so the page has seen the gesture before
        // settle() returns.
        QCoreApplication::sendEvent(m_view.window(), &event);
        m_view.settle();
    }

    // Presses at the list's centre and moves up in 5-pixel steps, 10 ms apart, which scrolls the
    // list toward its end; dragUp(120) makes 24 moves.
    void dragUp(int distance)
    {
        QQuickItem *list = m_view.find(QStringLiteral("historyList"));
        QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
        QTest::mousePress(m_view.window(), Qt::LeftButton, {}, at);
        for (int step = 0; step < distance; step += 5) {
            at.ry() -= 5;
            QTest::mouseMove(m_view.window(), at, 10);
        }
        // The release waits 16 ms after the last move, so it belongs to the same drag.
        QTest::mouseRelease(m_view.window(), Qt::LeftButton, {}, at, 16);
        m_view.settle();
    }

    // The path is the system's writable Downloads location joined with the recovery folder's name,
    // the folder the server panel's downloads land in.
    static QString recoveryFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
            + RecoveryDownloads::folderName;
    }

    QTemporaryDir m_images;
    // At this clock the calendar opens on April 2026, today is 10 April, and the newest test
    // records from 9 April are the day before.
    VirtualClock m_clock{QDateTime(QDate(2026, 4, 10), QTime(12, 0), QTimeZone::utc())};
    // UTC unless a test changes it before open(); records are placed with the same zone the page
    // reads.
    QTimeZone m_zone = QTimeZone::utc();
    FakeRootView m_root;
    FakeDesktopActions m_desktop;
    // Shared so the fixture can queue answers and downloads on the same service every page is
    // given.
    std::shared_ptr<FakeRemoteHistory> m_service = std::make_shared<FakeRemoteHistory>();
    // Pages and their libraries outlive the views that show them.
    std::list<std::unique_ptr<HeldLibrary>> m_libraries;
    std::list<std::unique_ptr<HistoryPage>> m_pages;
    HeldLibrary *m_library = nullptr;
    HistoryPage *m_page = nullptr;
    // Declared last, so it is destroyed first: members go in reverse order of declaration, and the
    // view is gone before the pages and libraries it shows.
    ViewHarness m_view;
};

// Covers the filter rows, case-insensitive search, the totals and the sort menu on three records
// from 9 April at 10, 11 and 12 o'clock.
TEST_F(HistoryViewTest, FilterRowsSearchAndSortChooseTheCards)
{
    QList<HistoryRecord> records = {recordAt(local(9, 10), m_zone, QStringLiteral("red shoes")),
                                    recordAt(local(9, 11), m_zone, QStringLiteral("blue bag")),
                                    recordAt(local(9, 12), m_zone, QStringLiteral("green hat"))};
    records[0].successes = 2000;
    records[0].failures = 1;
    records[0].requestedCount = 4;
    records[1].requestedCount = 1200;
    records[2].successes = 0;
    ASSERT_NE(open(records), nullptr);
    EXPECT_EQ(shownCards(), 3);
    // Counts are grouped as the language writes them.
    EXPECT_EQ(m_view.text(QStringLiteral("historyTotal_total")), QStringLiteral("1,204"));
    EXPECT_EQ(m_view.text(QStringLiteral("historyTotal_done")), QStringLiteral("2,001"));
    EXPECT_EQ(m_view.text(QStringLiteral("historyTotal_failed")), QStringLiteral("1"));
    EXPECT_EQ(m_view.text(QStringLiteral("historyCardSuccesses2")), QStringLiteral("2,000"));

    // The rows are clicked in this order, and each click must leave its own row selected; the
    // "all" row brings back all three cards.
    const struct
    {
        const char *row;
        int cards;
    } filters[] = {{"historyFilter_successful", 1}, {"historyFilter_failures", 1}, {"historyFilter_all", 3}};
    for (const auto &filter : filters) {
        m_view.click(QString::fromLatin1(filter.row));
        EXPECT_EQ(shownCards(), filter.cards) << filter.row;
        EXPECT_TRUE(m_view.property(QString::fromLatin1(filter.row), "isSelected").toBool());
    }

    // "BLUE" finds "blue bag", so the search ignores case.
    m_view.typeText(QStringLiteral("searchFieldInput"), QStringLiteral("BLUE"));
    EXPECT_EQ(shownCards(), 1);
    EXPECT_EQ(m_view.text(QStringLiteral("historyTotal_total")), QStringLiteral("1,204")) << "totals cover every record";
    m_view.typeText(QStringLiteral("searchFieldInput"), QStringLiteral("zzz"));
    // A search that matches nothing shows the no-results message rather than an empty list.
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyNoResults")));
    m_view.click(QStringLiteral("searchFieldClear"));
    EXPECT_EQ(shownCards(), 3);

    // The card shows the same date text the model gives for its first row.
    EXPECT_EQ(m_view.text(QStringLiteral("historyCardDate0")), m_page->records().data(m_page->records().index(0),
                                                                                        HistoryListModel::DateTextRole).toString());
    m_view.click(QStringLiteral("historySortMenu"));
    // The second row of the sort menu is the oldest-first order, so afterwards the 10:00 "red
    // shoes" record heads the list.
    m_view.click(QStringLiteral("choiceMenuRow1"));
    EXPECT_EQ(m_page->sortOrderName(), QStringLiteral("oldest"));
    EXPECT_EQ(m_view.text(QStringLiteral("historySortTitle")), t("historyOldest"));
    EXPECT_EQ(m_page->records().rowAt(0).prompt, QStringLiteral("red shoes"));
}

// The sort button reads as "Sort" and the order in force, joined as each language joins a label
// and its value, and its menu as a dialog named "Sort" that opens on that order, from the pointer
// and the keyboard alike, in every language.
// The search's hint names what it finds: where the line it shares with its tools would cut it, the
// search takes a line of its own, its tools under it.
TEST_F(HistoryViewTest, TheSearchHintShowsWholeAtEveryWidth)
{
    // Looks for the search input's first Text child, the hint; it is looked up again after each
    // language and width change rather than kept.
    const auto hint = [this]() -> QQuickItem * {
        for (QQuickItem *child : m_view.find(QStringLiteral("historySearch"))->findChild<QQuickItem *>(QStringLiteral("searchFieldInput"))->childItems()) {
            if (child->inherits("QQuickText"))
                return child;
        }
        return nullptr;
    };
    open({});
    // Every language is tried at both widths, since longer and shorter hints need the wrap at
    // different widths.
    for (const char *language : {"en", "ja", "zhHans", "ko"}) {
        m_view.stores().setLanguage(QString::fromLatin1(language));
        // The page beside the sidebar in the smallest window, and in a wide one.
        for (const int width : {739, 1400}) {
            m_view.resizeWindow(QSize(width, 763));
            m_view.settle();
            ASSERT_NE(hint(), nullptr);
            EXPECT_FALSE(hint()->property("truncated").toBool()) << language << " at " << width;
            // Only the wide window is checked for layout: there the sort button's top must be
            // above the search's bottom, so the two share a line.
            if (width > 1000) {
                const QQuickItem *search = m_view.find(QStringLiteral("historySearch"));
                const QQuickItem *sort = m_view.find(QStringLiteral("historySortMenu"));
                EXPECT_LT(sort->mapToScene(QPointF()).y(), search->mapToScene(QPointF(0, search->height())).y())
                    << language << ": a wide page keeps the tools beside the search";
            }
        }
    }
}

TEST_F(HistoryViewTest, TheSortMenuIsADialogNamedByItsButton)
{
    // Accessibility is switched on so the button and popup have accessible interfaces whose names
    // can be read.
    const AccessibilityOn reader;
    ASSERT_NE(open({recordAt(local(9, 10), m_zone, QStringLiteral("a"))}), nullptr);
    const struct
    {
        const char *language;
        const char16_t *sort;
        const char16_t *newest;
        const char16_t *oldest;
        const char16_t *buttonNewest;
    } cases[] = {
        {"zhHans", u"排序", u"从新到旧", u"从旧到新", u"排序：从新到旧"},
        {"ko", u"정렬", u"최신순", u"오래된 순", u"정렬: 최신순"},
        {"ja", u"並べ替え", u"新しい順", u"古い順", u"並べ替え：新しい順"},
        {"en", u"Sort", u"Newest first", u"Oldest first", u"Sort: Newest first"},
    };
    // The button is found once; the test assumes language changes keep the same item and only
    // change its texts.
    QQuickItem *button = m_view.find(QStringLiteral("historySortMenu"));
    const auto buttonName = [&] { return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        m_view.stores().setLanguage(QString::fromLatin1(c.language));
        // Each language starts from newest first, because the pointer pass of the previous
        // language left oldest first in force.
        m_page->setSortOrderName(QStringLiteral("newest"));
        m_view.settle();
        const QString sort = QString::fromUtf16(c.sort);
        EXPECT_EQ(buttonName(), QString::fromUtf16(c.buttonNewest));
        // The keyboard pass closes the menu without choosing, so the pointer pass that follows
        // still opens on newest first.
        for (const bool byKeyboard : {true, false}) {
            SCOPED_TRACE(byKeyboard ? "by keyboard" : "by pointer");
            if (byKeyboard) {
                button->forceActiveFocus(Qt::TabFocusReason);
                m_view.pressKey(Qt::Key_Space);
            } else {
                m_view.click(QStringLiteral("historySortMenu"));
            }
            const QPointer<QObject> menu = m_view.findObject(QStringLiteral("historySortChoices"));
            ASSERT_TRUE(menu && menu->property("opened").toBool());
            QQuickItem *popup = AccessiblePopup::itemOf(menu);
            // An empty string means the popup met every check that dialogMismatch makes for a
            // dialog.
            EXPECT_EQ(dialogMismatch(popup), "");
            EXPECT_EQ(QAccessible::queryAccessibleInterface(popup)->text(QAccessible::Name), sort);
            const QQuickItem *focused = m_view.window()->activeFocusItem();
            EXPECT_TRUE(popup->isAncestorOf(focused));
            // Focus lands on the first row because newest first, that row's order, is the one in
            // force.
            EXPECT_EQ(focused->objectName(), QStringLiteral("choiceMenuRow0"));
            if (byKeyboard)
                QMetaObject::invokeMethod(menu, "close");
            else
                m_view.click(QStringLiteral("choiceMenuRow1"));
            // Away from where the next menu's rows come: a row under the pointer takes the highlight.
            QTest::mouseMove(m_view.window(), QPoint(1, 1));
            m_view.settle();
        }
        // After the pointer pass picked the second row, the button's name is the newest-first name
        // with the order replaced: in English "Sort: Oldest first".
        EXPECT_EQ(buttonName(), QString::fromUtf16(c.buttonNewest).replace(QString::fromUtf16(c.newest), QString::fromUtf16(c.oldest)));
    }
}

// Days are calendar dates of the page's zone: in Santiago, 4 April 2026 has 25 hours.
TEST_F(HistoryViewTest, ACalendarDayFiltersTheListUntilAllDatesIsPressed)
{
    // Each zone opens a new page; the records are placed by local() and the zone together, so the
    // 4th holds two records and the 3rd one in both zones.
    for (const QByteArray &zone : {QByteArray("UTC"), QByteArray("America/Santiago")}) {
        m_zone = QTimeZone(zone);
        ASSERT_NE(open({recordAt(local(4, 23, 30), m_zone, QStringLiteral("late on the 4th")),
                        recordAt(local(4, 0, 30), m_zone, QStringLiteral("early on the 4th")),
                        recordAt(local(3, 23, 59), m_zone, QStringLiteral("the 3rd"))}),
                  nullptr);
        EXPECT_EQ(m_view.text(QStringLiteral("calendarTitle")), QStringLiteral("April 2026"));
        // Cells are named by their position in the grid, so the 4th's index is found in the page's
        // cells rather than assumed.
        const QList<HistoryCalendarDay> cells = m_page->calendar().cells();
        const auto fourth = std::find_if(cells.begin(), cells.end(), [](const auto &cell) { return cell.date == QDate(2026, 4, 4); });
        ASSERT_NE(fourth, cells.end());
        // The 4th has records, so its dot is fully opaque.
        EXPECT_EQ(m_view.property(QStringLiteral("calendarDot%1").arg(fourth - cells.begin()), "opacity").toDouble(), 1.0);

        const QString cell = QStringLiteral("calendarCell%1").arg(fourth - cells.begin());
        const QString face = QStringLiteral("calendarDayFace%1").arg(fourth - cells.begin());
        // Drawn and told to assistive technology alike: the day in force, or all dates.
        const auto dayMarked = [&] {
            const bool filled = m_view.property(face, "color").value<QColor>().alpha() > 0;
            EXPECT_EQ(m_view.property(cell, "checked").toBool(), filled);
            EXPECT_NE(m_view.property(QStringLiteral("historyAllDates"), "checked").toBool(), filled);
            return filled;
        };
        // The page opens on all dates, so no day is marked.
        EXPECT_FALSE(dayMarked());
        m_view.click(cell);
        EXPECT_TRUE(m_page->filterByDate()) << zone.toStdString();
        // Only the two records of the 4th remain after picking it.
        EXPECT_EQ(shownCards(), 2) << zone.toStdString();
        EXPECT_EQ(m_view.property(QStringLiteral("historyAllDatesSymbol"), "symbol").toString(), QStringLiteral("circle"));
        EXPECT_TRUE(dayMarked());

        m_view.click(QStringLiteral("historyAllDates"));
        EXPECT_FALSE(m_page->filterByDate());
        EXPECT_EQ(shownCards(), 3);
        EXPECT_FALSE(dayMarked()) << "no day is in force after All dates";
        m_view.click(cell);
        EXPECT_TRUE(dayMarked()) << "the same day again";
        EXPECT_EQ(shownCards(), 2);
        m_view.click(QStringLiteral("historyAllDates"));
        // Moving to May does not pick a day; All dates was pressed just before, so no filter is in
        // force.
        m_view.click(QStringLiteral("calendarNext"));
        EXPECT_EQ(m_view.text(QStringLiteral("calendarTitle")), QStringLiteral("May 2026"));
        // Today returns the grid to April and picks 10 April, which holds none of the three
        // records, so no cards show.
        m_view.click(QStringLiteral("calendarToday"));
        EXPECT_EQ(m_view.text(QStringLiteral("calendarTitle")), QStringLiteral("April 2026"));
        EXPECT_TRUE(m_page->filterByDate()) << "today is a new choice";
        EXPECT_EQ(shownCards(), 0);
    }
}

// The month grid is one Tab stop, on today while no day is chosen; the arrows move its focus by a
// day and a week, into the month before where it leaves the one shown, and Return picks the day
// the focus is on. A screen reader reads each day's full date, and the picked one as checked.
TEST_F(HistoryViewTest, TheMonthGridIsOneTabStopWhoseArrowsMoveTheFocusAndReturnPicks)
{
    const AccessibilityOn reader;
    ASSERT_NE(open(fiveDays()), nullptr);
    const auto focusedDay = [&]() -> QString {
        QQuickItem *focused = m_view.window()->activeFocusItem();
        if (!focused || !focused->objectName().startsWith(QLatin1String("calendarCell")))
            return QStringLiteral("not a day: ") + (focused ? focused->objectName() : QString());
        return QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
    };
    const auto named = [&](int month, int day) { return LocaleDates::fullDate(QDate(2026, month, day), m_page->calendarLocale()); };

    // Tabbing starts from All dates and stops at the search input; the cap of 60 presses keeps a
    // broken focus chain from looping forever.
    m_view.find(QStringLiteral("historyAllDates"))->forceActiveFocus(Qt::TabFocusReason);
    QStringList stops;
    for (int tab = 0; tab < 60 && m_view.window()->activeFocusItem()->objectName() != QLatin1String("searchFieldInput"); ++tab) {
        m_view.pressKey(Qt::Key_Tab);
        stops.append(m_view.window()->activeFocusItem()->objectName());
    }
    const QString row = QStringLiteral("selectionRowButton"); // the three result filters
    // The whole grid appears once, as the cell at the calendar's key index, between the month
    // buttons and the three filter rows.
    EXPECT_EQ(stops, (QStringList{"calendarPrevious", "calendarToday", "calendarNext",
                                  QStringLiteral("calendarCell%1").arg(m_page->calendar().keyIndex()), row, row, row,
                                  "searchFieldInput"}));
    // Four Shift+Tabs from the search input pass back over the three filter rows to the grid's
    // single stop.
    for (int back = 0; back < 4; ++back)
        m_view.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    // No day is chosen yet, so the grid's stop is today, 10 April.
    EXPECT_EQ(focusedDay(), named(4, 10)) << "today";

    const struct
    {
        int key;
        int month;
        int day;
    } steps[] = {{Qt::Key_Right, 4, 11}, {Qt::Key_Down, 4, 18}, {Qt::Key_Left, 4, 17}, {Qt::Key_Up, 4, 10},
                 {Qt::Key_Up, 4, 3}, {Qt::Key_Up, 3, 27}};
    for (const auto &step : steps) {
        m_view.pressKey(step.key);
        EXPECT_EQ(focusedDay(), named(step.month, step.day)) << step.key;
    }
    EXPECT_EQ(m_view.text(QStringLiteral("calendarTitle")), QStringLiteral("March 2026"));
    EXPECT_FALSE(m_page->filterByDate()) << "moving picks nothing";

    // Return picks the focused day; the selected date is the start of 27 March in the page's zone.
    m_view.pressKey(Qt::Key_Return);
    EXPECT_TRUE(m_page->filterByDate());
    EXPECT_EQ(m_page->selectedDate(), QDate(2026, 3, 27).startOfDay(m_zone));
    QQuickItem *picked = m_view.window()->activeFocusItem();
    EXPECT_EQ(focusedDay(), named(3, 27));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(picked)->state().checked);
    // Tab from the picked day leaves the grid and reaches the first filter row.
    m_view.pressKey(Qt::Key_Tab);
    EXPECT_EQ(m_view.window()->activeFocusItem()->objectName(), row);
}

// The week starts on the locale data's first weekday: Monday for zh_Hans_CN, although Qt 6.4's
// own locale says Sunday.
TEST_F(HistoryViewTest, CalendarTitleAndWeekdaysFollowTheInterfaceLanguage)
{
    // 1 April 2026 is a Wednesday, so a week starting on Sunday begins its grid on 29 March and
    // one starting on Monday on 30 March.
    ASSERT_NE(open({}), nullptr);
    const struct
    {
        const char *language;
        QString title;
        QString firstWeekday;
        int firstCellDay;
    } rows[] = {
        {"en", QStringLiteral("April 2026"), QStringLiteral("S"), 29},
        {"zhHans", QStringLiteral("2026年4月"), QStringLiteral("一"), 30},
        {"ko", QStringLiteral("2026년 4월"), QStringLiteral("일"), 29},
        {"ja", QStringLiteral("2026年4月"), QStringLiteral("日"), 29},
    };
    for (const auto &row : rows) {
        m_view.stores().setLanguage(QString::fromLatin1(row.language));
        m_view.settle();
        EXPECT_EQ(m_view.text(QStringLiteral("calendarTitle")), row.title) << row.language;
        EXPECT_EQ(m_view.text(QStringLiteral("calendarWeekday0")), row.firstWeekday) << row.language;
        EXPECT_EQ(m_view.find(QStringLiteral("calendarCell0"))->property("modelData").toMap().value("day").toInt(),
                  row.firstCellDay)
            << row.language;
    }
}

// Each day of fiveDays holds ten records, so every day loaded adds ten cards to the first day's
// ten.
TEST_F(HistoryViewTest, EachDownwardGestureOfTheListLoadsOneOlderDay)
{
    ASSERT_NE(open(fiveDays()), nullptr);
    EXPECT_EQ(shownCards(), 10);
    wheelDown();
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 1);
    wheelDown();
    // The clock has not moved, so this notch counts as part of the first burst and loads nothing
    // more.
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 1) << "the same wheel burst";
    // Advancing the virtual clock 400 ms ends the burst; the next notch is a new gesture and loads
    // a second extra day, making 30 cards.
    m_clock.advance(std::chrono::milliseconds(400));
    wheelDown();
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 2);
    EXPECT_EQ(shownCards(), 30);

    // A press while the wheel's scroll still runs only stops it; the drag starts from rest.
    ASSERT_TRUE(turnUntil([this] { return !m_view.property(QStringLiteral("historyList"), "moving").toBool(); }));
    dragUp(120);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 3);

    // The hint row is a button the keyboard reaches.
    QQuickItem *hint = m_view.find(QStringLiteral("historyLoadPreviousDay"));
    ASSERT_TRUE(hint->isVisible());
    hint->forceActiveFocus(Qt::TabFocusReason);
    // Space on the focused hint row loads the fourth and last extra day: five days, 50 cards, all
    // of fiveDays.
    m_view.pressKey(Qt::Key_Space);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 4);
    EXPECT_EQ(shownCards(), 50);
    EXPECT_FALSE(hint->isVisible()) << "the oldest day is shown";
}

// A first window that fits on screen cannot be scrolled: the next day loads by itself.
TEST_F(HistoryViewTest, AListThatFitsTheScreenLoadsOlderDaysUntilItFills)
{
    // A window 2600 pixels tall fits the first day's ten cards without scrolling.
    m_view.resizeWindow(QSize(1180, 2600));
    ASSERT_NE(open(fiveDays()), nullptr);
    ASSERT_TRUE(turnUntil([this] { return m_page->loadedAdditionalDayCount() >= 1; }));
    m_view.settle();
    // One extra day, twenty cards, is taller than the list, so loading stops there.
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 1) << "twenty cards fill the list";
    QQuickItem *list = m_view.find(QStringLiteral("historyList"));
    EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
}

TEST_F(HistoryViewTest, CardActionsAndTheirTwoLayouts)
{
    // The first record has an empty prompt and the second one made only of spaces.
    QList<HistoryRecord> records = {recordAt(local(9, 12), m_zone, QString()),
                                    recordAt(local(9, 11), m_zone, QStringLiteral("   "))};
    records[0].failures = 2;
    ASSERT_NE(open(records), nullptr);
    const struct
    {
        const char *button;
        bool enabled;
    } buttons[] = {{"historyCopy0", false}, {"historyUsePrompt0", false}, {"historyDelete0", true},
                   {"historyCopy1", true},  {"historyUsePrompt1", true},  {"historyDelete1", true}};
    for (const auto &button : buttons)
        EXPECT_EQ(m_view.isEnabled(QString::fromLatin1(button.button)), button.enabled) << button.button;
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("historyCardPrompt0")));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyCardPrompt1"))) << "blanks are a prompt";

    // The blank prompt is handed to the root view unchanged, spaces and all, and the workspace is
    // shown once.
    m_view.click(QStringLiteral("historyUsePrompt1"));
    EXPECT_EQ(m_root.prompt, QStringLiteral("   "));
    EXPECT_EQ(m_root.workspaceShown, 1);

    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyCardWideActions0")));
    // At 700 pixels wide the card switches to its compact actions, which keep the first card's use
    // button disabled.
    m_view.resizeWindow(QSize(700, 763));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyCardCompactActions0")));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("historyCardWideActions0")));
    EXPECT_FALSE(m_view.isEnabled(QStringLiteral("historyUsePromptCompact0")));
    m_view.resizeWindow(QSize(1180, 763));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyCardWideActions0")));
}

TEST_F(HistoryViewTest, DeleteAndClearAskFirst)
{
    ASSERT_NE(open({recordAt(local(9, 12), m_zone, QStringLiteral("one")), recordAt(local(9, 11), m_zone, QStringLiteral("two"))}),
              nullptr);
    // The first delete is dismissed with the secondary button, which leaves both cards.
    m_view.click(QStringLiteral("historyDelete0"));
    EXPECT_TRUE(m_view.property(QStringLiteral("historyDeleteDialog"), "presented").toBool());
    clickInside(QStringLiteral("historyDeleteDialog"), QStringLiteral("inWindowDialogSecondary"));
    EXPECT_FALSE(m_view.property(QStringLiteral("historyDeleteDialog"), "presented").toBool());
    EXPECT_EQ(shownCards(), 2);

    m_view.click(QStringLiteral("historyDelete0"));
    clickInside(QStringLiteral("historyDeleteDialog"), QStringLiteral("inWindowDialogPrimary"));
    EXPECT_FALSE(m_view.property(QStringLiteral("historyDeleteDialog"), "presented").toBool());
    // The card is removed while the library's write is still pending.
    EXPECT_EQ(shownCards(), 1) << "gone before the write is done";
    EXPECT_EQ(m_library->documents->pendingWrites(), 1);

    m_view.click(QStringLiteral("historyClear"));
    EXPECT_TRUE(m_view.property(QStringLiteral("historyClearDialog"), "presented").toBool());
    // Clearing all records shows the empty state, disables Clear and brings the total to 0.
    clickInside(QStringLiteral("historyClearDialog"), QStringLiteral("inWindowDialogPrimary"));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyEmpty")));
    EXPECT_FALSE(m_view.isEnabled(QStringLiteral("historyClear")));
    EXPECT_EQ(m_view.text(QStringLiteral("historyTotal_total")), QStringLiteral("0"));
}

TEST_F(HistoryViewTest, TheCarouselStepsThroughTheFilesThatExistAndOpensTheOneShown)
{
    QStringList paths;
    // The middle file is never written, so the carousel counts two files.
    for (const char *name : {"first.png", "missing.png", "third.png"}) {
        paths.append(m_images.filePath(QString::fromLatin1(name)));
        if (QByteArray(name) != "missing.png") {
            ASSERT_TRUE(writeFile(paths.last(), encodedImage(QSize(40, 30))));
        }
    }
    HistoryRecord record = recordAt(local(9, 12), m_zone);
    record.outputPaths = paths;
    record.successes = 3;
    ASSERT_NE(open({record}), nullptr);
    // The badge and picture appear only once the thumbnail's asynchronous load ends, so both are
    // waited for.
    ASSERT_TRUE(turnUntil([this] { return m_view.text(QStringLiteral("thumbnailBadge")) == QStringLiteral("1 / 2"); }));
    ASSERT_TRUE(turnUntil([this] { return m_view.isVisible(QStringLiteral("thumbnailImage")); }));

    // Next goes to the second existing file, third.png, which open then acts on once it is
    // enabled.
    m_view.click(QStringLiteral("thumbnailNext"));
    EXPECT_EQ(m_view.text(QStringLiteral("thumbnailBadge")), QStringLiteral("2 / 2"));
    ASSERT_TRUE(turnUntil([this] { return m_view.isEnabled(QStringLiteral("thumbnailOpen")); }));
    m_view.click(QStringLiteral("thumbnailOpen"));
    ASSERT_TRUE(turnUntil([this] { return !m_desktop.calls.isEmpty(); }));
    EXPECT_EQ(m_desktop.calls.value(0), QStringLiteral("open ") + paths[2]);
    // From the last existing file, next goes back to the first.
    m_view.click(QStringLiteral("thumbnailNext"));
    EXPECT_EQ(m_view.text(QStringLiteral("thumbnailBadge")), QStringLiteral("1 / 2")) << "wraps around";
}

TEST_F(HistoryViewTest, ThumbnailPlaceholdersSayWhyNothingShows)
{
    HistoryRecord legacy = recordAt(local(9, 12), m_zone);
    // A record with no output paths at all takes the legacy placeholder.
    legacy.outputPaths.reset();
    HistoryRecord gone = recordAt(local(9, 11), m_zone);
    // A record whose only file does not exist takes the missing-image placeholder, and its open
    // button stays disabled.
    gone.outputPaths = QStringList{m_images.filePath(QStringLiteral("gone.png"))};
    ASSERT_NE(open({legacy, gone}), nullptr);
    ASSERT_TRUE(turnUntil([this] { return !m_view.isVisible(QStringLiteral("thumbnailLoading")); }));
    QQuickItem *first = m_view.find(QStringLiteral("historyThumbnail0"));
    QQuickItem *second = m_view.find(QStringLiteral("historyThumbnail1"));
    ASSERT_TRUE(turnUntil([&] { return second->findChild<QQuickItem *>(QStringLiteral("thumbnailPlaceholder"))->isVisible(); }));
    EXPECT_EQ(first->findChild<QQuickItem *>(QStringLiteral("thumbnailPlaceholderText"))->property("text").toString(),
              t("historyLegacyPreview"));
    EXPECT_EQ(second->findChild<QQuickItem *>(QStringLiteral("thumbnailPlaceholderText"))->property("text").toString(),
              t("historyImageMissing"));
    EXPECT_FALSE(second->findChild<QQuickItem *>(QStringLiteral("thumbnailOpen"))->isEnabled());

    // However many lines a language needs, the reason stays clear of the open and reveal buttons.
    for (const char *language : {"en", "ja", "ko", "zhHans"}) {
        // The language is changed through the localizer directly, and the legacy text is measured
        // in each.
        m_view.stores().localizer().setSelected(QString::fromLatin1(language));
        m_view.settle();
        const auto *text = first->findChild<QQuickItem *>(QStringLiteral("thumbnailPlaceholderText"));
        const auto *open = first->findChild<QQuickItem *>(QStringLiteral("thumbnailOpen"));
        // The text's bottom, mapped into the card, must not pass the top of the open button.
        EXPECT_LE(text->mapToItem(first, QPointF(0, text->height())).y(), open->mapToItem(first, QPointF(0, 0)).y()) << language;
    }
}

TEST_F(HistoryViewTest, ServerPanelListsDownloadsAndShowsFailures)
{
    // Only "a" has download bytes, so downloading "b" fails.
    const RemoteHistoryResult a = remoteResult(QStringLiteral("a.png")), unknown = remoteResult(QStringLiteral("b.png"));
    m_service->downloads.emplace(a.id, encodedImage(QSize(8, 8)));
    ASSERT_NE(open({}, {remoteRecord({a, unknown})}), nullptr);
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyServerRecord0")));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyServerDownloadAll")));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyEmpty"))) << "no local records";

    // The same result is downloaded twice; the second file is written as a_2.png rather than
    // replacing a.png.
    for (int press = 0; press < 2; ++press) {
        m_view.click(QStringLiteral("historyServerDownload0_0"));
        // Waits until the folder holds one more file than before this press.
        const bool written = turnUntil([press] { return QDir(recoveryFolder()).entryList(QDir::Files).size() == press + 1; });
        ASSERT_TRUE(written);
    }
    EXPECT_EQ(QDir(recoveryFolder()).entryList(QDir::Files, QDir::Name), (QStringList{"a.png", "a_2.png"}));

    // The failed download replaces the rows with the error while keeping Download all.
    m_view.click(QStringLiteral("historyServerDownload0_1"));
    ASSERT_TRUE(turnUntil([this] { return m_view.isVisible(QStringLiteral("historyServerError")); }));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("historyServerRecords"))) << "the error hides the rows";
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyServerDownloadAll")));

    // The button loads the list again, as the refresh button beside it does, and says so with the
    // same verb in every language; it retries no failed image.
    const std::tuple<const char *, const char16_t *, const char16_t *> verbs[] = {
        {"en", u"Refresh", u"Refresh server history"},
        {"zhHans", u"刷新", u"刷新服务器历史记录"},
        {"ko", u"새로 고침", u"서버 기록 새로 고침"},
        {"ja", u"更新", u"サーバー履歴を更新"},
    };
    for (const auto &[language, label, tip] : verbs) {
        m_view.stores().setLanguage(QString::fromLatin1(language));
        m_view.settle();
        EXPECT_EQ(m_view.find(QStringLiteral("historyServerRetry"))->property("label").toString(), QString::fromUtf16(label));
        EXPECT_EQ(m_view.find(QStringLiteral("historyServerRefresh"))->property("tip").toString(), QString::fromUtf16(tip));
    }
    m_view.stores().setLanguage(QStringLiteral("en"));
    // An empty list is queued for the retry, so the reload shows the panel's empty state and hides
    // Download all.
    m_service->historyAnswers.push_back(QList<RemoteHistoryRecord>());
    m_view.click(QStringLiteral("historyServerRetry"));
    ASSERT_TRUE(turnUntil([this] { return !m_page->server().loading(); }));
    m_view.settle();
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("historyServerEmpty")));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("historyServerDownloadAll")));
}

// Each result's Download is read with the file and the record's date its row shows, so that a
// screen reader tells the rows apart: two records may hold files of one name, and a record may
// hold results without one.
TEST_F(HistoryViewTest, EachServerDownloadIsNamedWithItsFileAndDate)
{
    const AccessibilityOn reader;
    // Two records each hold an a.png, and the first holds two results with no file name.
    ASSERT_NE(open({}, {remoteRecord({remoteResult(QStringLiteral("a.png")), remoteResult(QString()), remoteResult(QString())}),
                        remoteRecord({remoteResult(QStringLiteral("a.png"))}, QStringLiteral("2025-03-02T09:30:00Z"))}),
              nullptr);
    struct Row
    {
        const char *button;
        const char *date;
        QString file;
    };
    // The English word for Download, which every button's name must contain.
    const QString download = Localizer::tableText(QStringLiteral("historyDownload"), AppLanguage::en);
    QList<QQuickItem *> buttons;
    // Results with no name are read by their position in the record: the second and third are
    // "generated image 2" and "generated image 3".
    for (const Row &row : {Row{"historyServerDownload0_0", "historyServerDate0", QStringLiteral("a.png")},
                           Row{"historyServerDownload0_1", "historyServerDate0", QStringLiteral("generated image 2")},
                           Row{"historyServerDownload0_2", "historyServerDate0", QStringLiteral("generated image 3")},
                           Row{"historyServerDownload1_0", "historyServerDate1", QStringLiteral("a.png")}}) {
        QQuickItem *button = m_view.find(QString::fromLatin1(row.button));
        ASSERT_NE(button, nullptr) << row.button;
        buttons.append(button);
        EXPECT_EQ(accessibleMismatch(button), "") << row.button;
        const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        for (const QString &part : {download, row.file, m_view.text(QString::fromLatin1(row.date))})
            EXPECT_TRUE(name.contains(part)) << row.button << " is read as " << name.toStdString() << ", without " << part.toStdString();
    }
    // No two buttons share a name; the two a.png buttons differ by their records' dates.
    EXPECT_EQ(sharedAccessibleNames(buttons), QStringList());
}

TEST_F(HistoryViewTest, Screenshots)
{
    QList<HistoryRecord> records;
    const Qt::GlobalColor colours[] = {Qt::darkCyan, Qt::darkYellow, Qt::darkMagenta};
    // Three records on 9, 8 and 7 April at 15, 14 and 13 o'clock, each listing its one picture
    // twice and failing index times.
    for (int index = 0; index < 3; ++index) {
        HistoryRecord record = recordAt(local(9 - index, 15 - index), m_zone,
                                        QStringLiteral("A linen shirt on a wooden hanger, soft morning light, beige backdrop"));
        QImage pixels(300, 300, QImage::Format_RGB32);
        pixels.fill(colours[index]);
        const QString path = m_images.filePath(QStringLiteral("out%1.png").arg(index));
        ASSERT_TRUE(writeFile(path, encode(pixels, "png")));
        record.outputPaths = QStringList{path, path};
        record.outputFolder = QStringLiteral("/home/user/Pictures/Catalogue");
        record.successes = 2;
        record.failures = index;
        record.imageCount = 1;
        record.requestedCount = 2 + index;
        record.mode = GenerationMode::studio;
        record.ratio = AspectRatioOption::square;
        record.quality = ImageOutputQuality::high;
        record.outputFormat = ImageOutputFormat::png;
        records.append(record);
    }
    // A fourth record on 3 April with no prompt and no output paths, so it shows the legacy
    // placeholder.
    records.append(recordAt(local(3, 9), m_zone, QString()));
    records.last().outputPaths.reset();
    const QList<RemoteHistoryRecord> server = {remoteRecord({remoteResult(QStringLiteral("catalogue-01.png")), remoteResult(QString())},
                                                            QStringLiteral("2026-04-09T08:15:00Z"))};
    // Each language and appearance pair saves an empty page, the full page, the delete dialog and
    // the calendar with its keyboard focus.
    for (const QString &language : {QStringLiteral("zhHans"), QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("ja")}) {
        for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
            m_view.stores().setLanguage(language);
            m_view.stores().setAppearance(appearance);
            const QString stem = QStringLiteral("history-%1-%2").arg(language, appearance);
            ASSERT_NE(open({}), nullptr);
            m_view.savePng(stem + QStringLiteral("-empty"));
            ASSERT_NE(open(records, server), nullptr);
            ASSERT_TRUE(turnUntil([this] { return m_view.isVisible(QStringLiteral("thumbnailImage")); }));
            m_view.settle();
            m_view.savePng(stem);
            // The deletion is requested through the page by the first record's id, so the dialog
            // appears without a click.
            m_page->requestDeletion(records[0].id.toString());
            m_view.settle();
            QTest::qWait(200); // the dialog's fade-in
            m_view.savePng(stem + QStringLiteral("-delete"));
            m_page->cancelDeletion();
            // The keys on the chosen day, whose focus is drawn over its fill.
            m_page->calendar().chooseDay(QDate(2026, 4, 8));
            QTest::qWait(200); // the dialog's fade-out
            m_view.settle();
            m_view.find(QStringLiteral("calendarCell%1").arg(m_page->calendar().keyIndex()))->forceActiveFocus(Qt::TabFocusReason);
            m_view.settle();
            m_view.savePng(stem + QStringLiteral("-calendar-keys"));
        }
    }
    // The last picture is taken at the window's minimum size, in the language and appearance left
    // from the loop.
    m_view.resizeWindow(QSize(980, 680)); // the window's minimum
    ASSERT_NE(open(records, server), nullptr);
    ASSERT_TRUE(turnUntil([this] { return m_view.isVisible(QStringLiteral("thumbnailImage")); }));
    m_view.savePng(QStringLiteral("history-ja-dark-smallest"));
}

} // namespace
} // namespace lumerant::test
