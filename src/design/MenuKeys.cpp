/*
 * Keyboard handling for menus and for groups of buttons: the rules in MenuKeyRules turn a key into
 * a step over a list of rows (move the highlight, activate, close, or nothing), and MenuKeys
 * applies that step to one of three targets. press works on a QML list of entry maps and keeps the
 * highlight itself; pressInMenu reads a menu's items through its properties and itemAt;
 * pressAmongButtons walks a container's buttons and moves the focus. Typed letters build a
 * type-ahead search in m_typed, started over after a pause longer than the interval or on any
 * other key.
 */
#include "design/MenuKeys.h"

#include <algorithm>

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QVariantMap>

namespace lumerant {
namespace MenuKeyRules {
namespace {

int firstChoosable(const QList<MenuKeyRow> &rows, int from, int direction)
{
    // Walks from `from` in `direction` (1 or -1), passing rows that cannot be chosen; -1 once past
    // either end.
    for (int row = from; row >= 0 && row < rows.size(); row += direction) {
        if (rows.at(row).choosable)
            return row;
    }
    return -1;
}

bool startsWith(const QString &title, const QString &typed)
{
    return title.trimmed().startsWith(typed, Qt::CaseInsensitive);
}

bool repeatsOneLetter(const QString &typed)
{
    // Case-folded, so "aA" counts as one letter repeated; called only on a non-empty search, as
    // front() needs.
    return std::all_of(typed.cbegin(), typed.cend(),
                       [&typed](QChar letter) { return letter.toCaseFolded() == typed.front().toCaseFolded(); });
}

} // namespace

MenuKeyStep step(const QList<MenuKeyRow> &rows, int highlighted, int key)
{
    using Action = MenuKeyStep::Action;
    const bool onRow = highlighted >= 0 && highlighted < rows.size();
    // At either end the highlight stays where it is.
    const auto highlight = [onRow, highlighted](int row) {
        // A found row wins; else the current row stays highlighted, or -1 where there is none,
        // which the callers take as no change.
        return MenuKeyStep{Action::highlight, row >= 0 ? row : onRow ? highlighted : -1};
    };
    switch (key) {
    case Qt::Key_Down:
        return highlight(firstChoosable(rows, onRow ? highlighted + 1 : 0, 1));
    case Qt::Key_Up:
        return highlight(firstChoosable(rows, onRow ? highlighted - 1 : int(rows.size()) - 1, -1));
    case Qt::Key_Home:
        return highlight(firstChoosable(rows, 0, 1));
    case Qt::Key_End:
        return highlight(firstChoosable(rows, int(rows.size()) - 1, -1));
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Activation needs a highlighted row that can be chosen; otherwise the key yields an empty
        // step.
        return onRow && rows.at(highlighted).choosable ? MenuKeyStep{Action::activate, highlighted} : MenuKeyStep{};
    case Qt::Key_Escape:
        return {Action::close, -1};
    default:
        return {};
    }
}

int typeAhead(const QList<MenuKeyRow> &rows, int highlighted, const QString &typed)
{
    if (typed.isEmpty() || rows.isEmpty())
        return -1;
    // A new search, or one letter again, looks past the highlighted row; a longer search may stay.
    const bool oneLetter = repeatsOneLetter(typed);
    const QString prefix = oneLetter ? typed.left(1) : typed;
    // Repeating one letter cycles through the rows it starts: with row 2 highlighted, "b" and "bb"
    // both search for "b" from row 3, while "br" starts at row 2, so a row that still matches
    // keeps the highlight.
    const int start = std::max(highlighted, -1) + (oneLetter ? 1 : 0);
    const int count = int(rows.size());
    for (int offset = 0; offset < count; ++offset) {
        // The double modulo wraps past the end and brings a start of -1 into range: start -1 with
        // 5 rows checks row 4 first.
        const int row = ((start + offset) % count + count) % count;
        if (rows.at(row).choosable && startsWith(rows.at(row).title, prefix))
            return row;
    }
    return -1;
}

} // namespace MenuKeyRules

namespace {

bool isButton(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton");
}

QString titleOf(const QObject *object)
{
    const QString text = object->property("text").toString();
    return text.isEmpty() ? object->property("title").toString() : text;
}

void collectButtons(QQuickItem *item, QList<QQuickItem *> &into)
{
    for (QQuickItem *child : item->childItems()) {
        // A hidden or disabled child is skipped with its whole subtree.
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (isButton(child))
            into.append(child);
        else
            collectButtons(child, into);
    }
}

} // namespace

MenuKeys::MenuKeys(QObject *parent)
    : QObject(parent)
    , m_typeAheadInterval(QGuiApplication::styleHints()->keyboardInputInterval())
{
}

void MenuKeys::setHighlighted(int row)
{
    if (m_highlighted == row)
        return;
    m_highlighted = row;
    Q_EMIT highlightedChanged();
}

void MenuKeys::setTypeAheadInterval(int milliseconds)
{
    if (m_typeAheadInterval == milliseconds)
        return;
    m_typeAheadInterval = milliseconds;
    Q_EMIT typeAheadIntervalChanged();
}

QList<MenuKeyRow> MenuKeys::entryRows(const QVariantList &rows)
{
    QList<MenuKeyRow> keyRows;
    for (const QVariant &row : rows) {
        const QVariantMap entry = row.toMap();
        // An entry without `kind` counts as an option; headers and separators cannot be chosen.
        const QString kind = entry.value(QStringLiteral("kind"), QStringLiteral("option")).toString();
        keyRows.append({entry.value(QStringLiteral("title")).toString(), kind == QLatin1String("option")});
    }
    return keyRows;
}

int MenuKeys::checkedRow(const QVariantList &rows) const
{
    for (int index = 0; index < rows.size(); ++index) {
        const QVariantMap entry = rows.at(index).toMap();
        if (entry.value(QStringLiteral("kind")).toString() == QLatin1String("option") && entry.value(QStringLiteral("checked")).toBool())
            return index;
    }
    return -1;
}

MenuKeyStep MenuKeys::stepFor(int key, int modifiers, const QString &text, const QList<MenuKeyRow> &rows, int highlighted)
{
    // Keys with Control, Alt or Meta pass through untouched; Shift still types.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const MenuKeyStep step = MenuKeyRules::step(rows, highlighted, key);
    // A key with a step of its own, or whose text is empty, unprintable or a space, clears the
    // search and returns that step, so a space never extends a search.
    if (step.action != MenuKeyStep::Action::none || text.isEmpty() || !text.front().isPrint() || text.front().isSpace()) {
        m_typed.clear();
        return step;
    }
    // A pause longer than the interval starts a new search: "b" then "r" within it search for
    // "br", else for "r" alone.
    if (!m_sinceTyped.isValid() || m_sinceTyped.elapsed() > m_typeAheadInterval)
        m_typed.clear();
    m_typed += text;
    m_sinceTyped.start();
    // Letters that match nothing are still the menu's: they never reach what lies behind it.
    return {MenuKeyStep::Action::highlight, MenuKeyRules::typeAhead(rows, highlighted, m_typed)};
}

bool MenuKeys::press(int key, int modifiers, const QString &text, const QVariantList &rows)
{
    const MenuKeyStep step = stepFor(key, modifiers, text, entryRows(rows), m_highlighted);
    switch (step.action) {
    case MenuKeyStep::Action::none:
        return false;
    case MenuKeyStep::Action::highlight:
        // A search that finds nothing keeps the highlight but still takes the key.
        if (step.row >= 0)
            setHighlighted(step.row);
        return true;
    case MenuKeyStep::Action::activate:
        Q_EMIT activated(step.row);
        return true;
    case MenuKeyStep::Action::close:
        Q_EMIT closeRequested();
        return true;
    }
    return false;
}

bool MenuKeys::pressInMenu(int key, int modifiers, const QString &text, QObject *menu)
{
    if (!menu)
        return false;
    QList<MenuKeyRow> rows;
    QList<QQuickItem *> items;
    const int count = menu->property("count").toInt();
    for (int index = 0; index < count; ++index) {
        QQuickItem *item = nullptr;
        // itemAt is called by name; where it gives no item the row stays null and cannot be
        // chosen.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        items.append(item);
        // Only enabled, visible menu items can be chosen, so separators and other items are passed
        // over by the arrows and the search.
        const bool choosable = item && item->inherits("QQuickMenuItem") && item->isEnabled() && item->isVisible();
        rows.append({item ? titleOf(item) : QString(), choosable});
    }
    // The menu's currentIndex is the highlight here, so this path keeps its state in the menu, not
    // in m_highlighted.
    const MenuKeyStep step = stepFor(key, modifiers, text, rows, menu->property("currentIndex").toInt());
    switch (step.action) {
    case MenuKeyStep::Action::none:
        return false;
    case MenuKeyStep::Action::highlight:
        // The menu gives its current item the focus.
        if (step.row >= 0)
            menu->setProperty("currentIndex", step.row);
        return true;
    case MenuKeyStep::Action::activate:
        QMetaObject::invokeMethod(items.at(step.row), "triggered");
        return true;
    case MenuKeyStep::Action::close:
        // The menu closes itself on Escape, a submenu alone.
        return false;
    }
    return false;
}

bool MenuKeys::pressAmongButtons(int key, int modifiers, const QString &text, QQuickItem *container)
{
    if (!container)
        return false;
    QList<QQuickItem *> buttons;
    collectButtons(container, buttons);
    QList<MenuKeyRow> rows;
    int focused = -1;
    for (QQuickItem *button : std::as_const(buttons)) {
        // The focused button's index is the highlighted row; with none focused, navigation starts
        // from the ends.
        if (button->hasActiveFocus())
            focused = int(rows.size());
        rows.append({titleOf(button), true});
    }
    const MenuKeyStep step = stepFor(key, modifiers, text, rows, focused);
    switch (step.action) {
    case MenuKeyStep::Action::none:
        return false;
    case MenuKeyStep::Action::highlight:
        if (step.row >= 0)
            buttons.at(step.row)->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    case MenuKeyStep::Action::activate:
        // Only without a focused button: a focused one takes its own Space and Return.
        return false;
    case MenuKeyStep::Action::close:
        Q_EMIT closeRequested();
        return true;
    }
    return false;
}

bool MenuKeys::focusChecked(QQuickItem *container)
{
    if (!container)
        return false;
    QList<QQuickItem *> buttons;
    collectButtons(container, buttons);
    if (buttons.isEmpty())
        return false;
    // The focus goes to the first checked button, else to the first button, with the pop-up focus
    // reason; false only where there is no container or no button.
    const auto checked = std::find_if(buttons.cbegin(), buttons.cend(), [](const QQuickItem *button) { return button->property("checked").toBool(); });
    (checked != buttons.cend() ? *checked : buttons.constFirst())->forceActiveFocus(Qt::PopupFocusReason);
    return true;
}

} // namespace lumerant
