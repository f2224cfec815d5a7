/*
 * Builds the history page's month grid and turns clicks and keys into changes of the shown month
 * and the page's selected moment. Its own state is only the shown month, always a month's first
 * day, and the key day; the selected moment, zone, locale, now and recorded days are read from the
 * page on every call. Every change, from the page's signals, the language or this object's own
 * actions, goes through refresh().
 */
#include "views/history/HistoryCalendar.h"

#include <QVariantMap>

#include "localisation/Localizer.h"
#include "views/common/ArrowStep.h"
#include "views/common/LocaleDates.h"
#include "views/history/HistoryPage.h"

namespace lumerant {

namespace {

// Six weeks of seven days: there are at most six leading days, and six plus a 31-day month is 37,
// so every month fits.
constexpr int gridDays = 42;

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

} // namespace

HistoryCalendar::HistoryCalendar(HistoryPage &page, Localizer &localizer, QObject *parent)
    : QObject(parent), m_page(page)
{
    m_displayedMonth = firstOfMonth(page.selectedDate().toTimeZone(page.timeZone()).date());
    connect(&page, &HistoryPage::selectedDateChanged, this, &HistoryCalendar::refresh);
    connect(&page, &HistoryPage::filterByDateChanged, this, &HistoryCalendar::refresh);
    connect(&page, &HistoryPage::recordedDaysChanged, this, &HistoryCalendar::refresh);
    connect(&localizer, &Localizer::languageChanged, this, &HistoryCalendar::refresh);
    m_notifier.remember();
}

QString HistoryCalendar::monthTitle() const
{
    return LocaleDates::monthTitle(m_displayedMonth, m_page.calendarLocale());
}

QStringList HistoryCalendar::weekdaySymbols() const
{
    const QStringList symbols = LocaleDates::veryShortWeekdaySymbols(m_page.calendarLocale());
    if (symbols.size() != 7)
        return symbols;
    // With Monday first (2) this is mid(1) + first(1), Monday to Saturday and then Sunday; the
    // clamp keeps both calls in range for a value outside 1 to 7.
    const int first = std::clamp(LocaleDates::firstWeekday(m_page.calendarLocale()) - 1, 0, 6);
    return symbols.mid(first) + symbols.first(first);
}

QList<QDate> HistoryCalendar::visibleDates() const
{
    // Qt counts Monday as 1 and Sunday as 7; the locale data count Sunday as 1.
    const int weekday = m_displayedMonth.dayOfWeek() % 7 + 1;
    // Days of the previous month that fill the first row. March 2025 starts on a Saturday (7
    // here), so a Sunday-first locale gives (7 - 1 + 7) % 7 = 6 leading days, February 23 to 28,
    // and a Monday-first locale gives 5.
    const int leading = (weekday - LocaleDates::firstWeekday(m_page.calendarLocale()) + 7) % 7;
    QList<QDate> dates;
    for (int index = 0; index < gridDays; ++index) {
        const QDate date = m_displayedMonth.addDays(index - leading);
        if (date.isValid())
            dates.append(date);
    }
    return dates;
}

QList<HistoryCalendarDay> HistoryCalendar::cells() const
{
    // A flag and a key rather than an optional key: GCC 12 at -O3 takes an optional's comparison
    // for a read of an unset value.
    const bool filtered = m_page.filterByDate();
    // Unfiltered, this key is never compared, because each cell's selected flag also requires
    // filtered.
    const qint64 selected = filtered ? m_page.dayKey(m_page.selectedDate()) : 0;
    const qint64 today = m_page.dayKey(m_page.now());
    QList<HistoryCalendarDay> cells;
    for (const QDate &date : visibleDates()) {
        const qint64 key = LocalDayKeys::dayKey(date);
        cells.append({date, filtered && key == selected, key == today,
                      date.year() == m_displayedMonth.year() && date.month() == m_displayedMonth.month(),
                      m_page.recordedDays().contains(key)});
    }
    return cells;
}

QVariantList HistoryCalendar::cellsForView() const
{
    QVariantList list;
    const QString locale = m_page.calendarLocale();
    for (const HistoryCalendarDay &cell : cells()) {
        list.append(QVariantMap{
            {QStringLiteral("day"), cell.date.day()},
            // A screen reader reads the whole date, not the bare number drawn.
            {QStringLiteral("name"), LocaleDates::fullDate(cell.date, locale)},
            {QStringLiteral("selected"), cell.selected},
            {QStringLiteral("today"), cell.today},
            {QStringLiteral("inDisplayedMonth"), cell.inDisplayedMonth},
            {QStringLiteral("recorded"), cell.recorded},
        });
    }
    return list;
}

QDate HistoryCalendar::keyDay() const
{
    // m_keyDay is not cleared when another month is shown, only passed over, so going back to its
    // month puts the keyboard on it again.
    const auto shown = [this](QDate day) { return day.isValid() && firstOfMonth(day) == m_displayedMonth; };
    if (shown(m_keyDay))
        return m_keyDay;
    const QTimeZone zone = m_page.timeZone();
    if (const QDate selected = m_page.selectedDate().toTimeZone(zone).date(); m_page.filterByDate() && shown(selected))
        return selected;
    if (const QDate today = m_page.now().toTimeZone(zone).date(); shown(today))
        return today;
    return m_displayedMonth;
}

int HistoryCalendar::keyIndex() const
{
    // -1 when keyDay() is not among the grid's dates.
    return int(visibleDates().indexOf(keyDay()));
}

bool HistoryCalendar::pressKey(int key, int modifiers)
{
    // Keypad arrows and Enter carry the keypad modifier, so that one modifier is ignored; any
    // other hands the key back.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        chooseDay(keyDay());
        return true;
    }
    const std::optional<ArrowStep> arrow = arrowStep(key);
    if (!arrow)
        return false;
    // A vertical step moves seven days and keeps the column: one step from March 29 gives April 5,
    // and the grid then shows April.
    const QDate moved = keyDay().addDays(arrow->vertical ? 7 * arrow->step : arrow->step);
    if (moved.isValid()) {
        m_keyDay = moved;
        m_displayedMonth = firstOfMonth(moved);
        refresh();
    }
    return true;
}

void HistoryCalendar::moveMonth(int months)
{
    // addMonths keeps day 1, so the field stays a month's first; keyDay() falls back while the key
    // day's month is hidden.
    const QDate moved = m_displayedMonth.addMonths(months);
    if (!moved.isValid())
        return;
    m_displayedMonth = moved;
    refresh();
}

void HistoryCalendar::showToday()
{
    m_keyDay = m_page.now().toTimeZone(m_page.timeZone()).date();
    m_displayedMonth = firstOfMonth(m_keyDay);
    m_page.chooseNow();
    refresh();
}

void HistoryCalendar::chooseCell(int index)
{
    const QList<QDate> dates = visibleDates();
    if (index >= 0 && index < dates.size())
        chooseDay(dates[index]);
}

void HistoryCalendar::chooseDay(QDate day)
{
    // The start of the day: on a day whose midnight was skipped, the first moment it has.
    m_page.setSelectedDate(day.startOfDay(m_page.timeZone()));
    // The page's notice for the new selection may call refresh() before these fields are set, so
    // refresh() runs again once they are.
    m_keyDay = day;
    m_displayedMonth = firstOfMonth(day);
    refresh();
}

void HistoryCalendar::refresh()
{
    m_notifier.notify();
}

} // namespace lumerant
