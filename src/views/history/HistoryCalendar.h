#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "base/PropertyChangeNotifier.h"

namespace lumerant {

class HistoryPage;
class Localizer;

// One cell of the month grid.
struct HistoryCalendarDay
{
    QDate date;
    bool selected = false;
    bool today = false;
    bool inDisplayedMonth = false;
    bool recorded = false;

    bool operator==(const HistoryCalendarDay &) const = default;
};

// The month calendar of the history page's filter panel: six weeks of calendar dates around the
// displayed month, starting on the locale's first weekday, with today, the selected day and the
// days that hold records marked. The selected day is marked only while the list is filtered by it,
// so that after "All dates" no day claims to be in force. Days are dates of the calendar, never
// steps of 24 hours, so days of 23 or 25 hours and days that start after midnight are one cell each.
class HistoryCalendar final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history page")
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthTitleChanged)
    Q_PROPERTY(QStringList weekdaySymbols READ weekdaySymbols NOTIFY weekdaySymbolsChanged)
    Q_PROPERTY(QVariantList cells READ cellsForView NOTIFY cellsChanged)
    Q_PROPERTY(int keyIndex READ keyIndex NOTIFY keyIndexChanged)

public:
    HistoryCalendar(HistoryPage &page, Localizer &localizer, QObject *parent = nullptr);

    // The first day of the month shown.
    QDate displayedMonth() const { return m_displayedMonth; }
    QString monthTitle() const;
    QStringList weekdaySymbols() const;
    QList<HistoryCalendarDay> cells() const;
    QVariantList cellsForView() const;

    // The day the keyboard is on, always one of the displayed month: the day the keys last moved
    // to or chose while its month is shown, else the selected day, today or the month's first day,
    // the first of them that the month holds. The month grid is a single Tab stop, this day's cell.
    QDate keyDay() const;
    // keyDay()'s cell.
    int keyIndex() const;
    // A key pressed on the month grid: the arrows move the key day by a day or a week, showing its
    // month when it leaves the one shown; Return picks it as a click on its cell does. False for
    // keys it leaves to others, and for any key held with a modifier.
    Q_INVOKABLE bool pressKey(int key, int modifiers);

    Q_INVOKABLE void moveMonth(int months);
    // The today button: the current month, and now as the selected moment.
    Q_INVOKABLE void showToday();
    // A day cell: its day becomes the selected one (the start of that day) and its month is shown.
    Q_INVOKABLE void chooseCell(int index);
    void chooseDay(QDate day);

Q_SIGNALS:
    void monthTitleChanged();
    void weekdaySymbolsChanged();
    void cellsChanged();
    void keyIndexChanged();

private:
    void refresh();
    QList<QDate> visibleDates() const;

    HistoryPage &m_page;
    QDate m_displayedMonth;
    QDate m_keyDay;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
