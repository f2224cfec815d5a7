#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace lumerant {

// One row of an open menu as the keyboard sees it: headers, separators and disabled entries
// cannot be chosen and are stepped over.
struct MenuKeyRow
{
    QString title;
    bool choosable = true;
};

// What one key does in an open menu.
struct MenuKeyStep
{
    enum class Action { none, highlight, activate, close };
    Action action = Action::none;
    int row = -1;
    bool operator==(const MenuKeyStep &) const = default;
};

namespace MenuKeyRules {

// ↑ and ↓ step to the previous or next row that can be chosen and stop at either end (from no
// highlight, ↓ takes the first and ↑ the last); Home and End take the first and the last; Return,
// Enter and Space choose the highlighted row; Escape closes. Any other key does nothing here.
MenuKeyStep step(const QList<MenuKeyRow> &rows, int highlighted, int key);

// Type-ahead: the row that `typed` (the letters typed so far in this search) leads to. A search
// that only repeats one letter moves on to the next row starting with it; a longer one keeps the
// highlighted row while it still matches. Titles match from their first non-blank character,
// ignoring case; the search wraps around; -1 when no row matches.
int typeAhead(const QList<MenuKeyRow> &rows, int highlighted, const QString &typed);

} // namespace MenuKeyRules

// The keyboard of one open menu, for QML: ↑ ↓ Home End Return Escape and type-ahead over the
// menu's rows. Three kinds of menu use it:
//
//     Keys.onPressed: event => event.accepted = keys.press(event.key, event.modifiers, event.text, menu.rows)
//     Keys.onPressed: event => event.accepted = keys.pressInMenu(event.key, event.modifiers, event.text, menu)
//     Keys.onPressed: event => event.accepted = keys.pressAmongButtons(event.key, event.modifiers, event.text, column)
//
// press() takes rows as choice-menu entries ({"kind", "title"}: only options can be chosen) and
// keeps the highlight in `highlighted`, telling `activated` and `closeRequested`. pressInMenu()
// drives a Qt Quick Controls Menu: its entries are its MenuItems and the highlight is its
// `currentIndex`; the highlighted item holds the focus, so it is pressed like any button.
// pressAmongButtons() treats the enabled, visible buttons under `container` as the rows and moves
// the focus between them.
class MenuKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)
    // How long, in milliseconds, typed letters keep adding to one search; the desktop's keyboard
    // input interval unless set.
    Q_PROPERTY(int typeAheadInterval READ typeAheadInterval WRITE setTypeAheadInterval NOTIFY typeAheadIntervalChanged)

public:
    explicit MenuKeys(QObject *parent = nullptr);

    int highlighted() const { return m_highlighted; }
    void setHighlighted(int row);
    int typeAheadInterval() const { return m_typeAheadInterval; }
    void setTypeAheadInterval(int milliseconds);

    // The first checked option of choice-menu rows, where a menu's highlight starts; -1 for none.
    Q_INVOKABLE int checkedRow(const QVariantList &rows) const;
    Q_INVOKABLE bool press(int key, int modifiers, const QString &text, const QVariantList &rows);
    Q_INVOKABLE bool pressInMenu(int key, int modifiers, const QString &text, QObject *menu);
    Q_INVOKABLE bool pressAmongButtons(int key, int modifiers, const QString &text, QQuickItem *container);
    // Where a menu of buttons opens: its checked button takes the focus, else its first; a screen
    // reader then starts on the choice in force. False when `container` holds no button.
    Q_INVOKABLE bool focusChecked(QQuickItem *container);

    static QList<MenuKeyRow> entryRows(const QVariantList &rows);

Q_SIGNALS:
    void highlightedChanged();
    void typeAheadIntervalChanged();
    void activated(int row);
    void closeRequested();

private:
    // The step for the key, or for the text typed as part of a type-ahead search.
    MenuKeyStep stepFor(int key, int modifiers, const QString &text, const QList<MenuKeyRow> &rows, int highlighted);

    int m_highlighted = -1;
    int m_typeAheadInterval;
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

} // namespace lumerant
