#include "design/DialogStack.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "design/KeyboardFocus.h"

namespace lumerant {
namespace {

QQuickWindow *windowOf(const QObject *dialog)
{
    if (const auto *item = qobject_cast<const QQuickItem *>(dialog))
        return item->window();
    // A pop-up (a sheet) is no item: it shows in the window of the item it is placed in.
    const auto *parent = dialog ? dialog->property("parent").value<QQuickItem *>() : nullptr;
    return parent ? parent->window() : nullptr;
}

// Whether focus may go back to the item: it is still on screen in that window and takes input.
bool canTakeFocusBack(const QQuickItem *item, const QQuickWindow *window)
{
    return item && window && item->window() == window && item->isVisible() && item->isEnabled();
}

} // namespace

QObject *DialogStack::top() const
{
    for (auto it = m_dialogs.crbegin(); it != m_dialogs.crend(); ++it) {
        if (it->dialog)
            return it->dialog;
    }
    return nullptr;
}

QList<QObject *> DialogStack::shown() const
{
    QList<QObject *> dialogs;
    for (const Shown &shown : m_dialogs) {
        if (shown.dialog)
            dialogs.append(shown.dialog);
    }
    return dialogs;
}

qsizetype DialogStack::indexOf(const QObject *dialog) const
{
    for (qsizetype index = 0; index < m_dialogs.size(); ++index) {
        if (m_dialogs.at(index).dialog == dialog)
            return index;
    }
    return -1;
}

void DialogStack::present(QObject *dialog)
{
    QObject *before = top();
    Shown shown{dialog, nullptr, nullptr};
    if (const qsizetype index = indexOf(dialog); index >= 0)
        shown = m_dialogs.takeAt(index);
    // Presented again once it has a window, when it had none the first time.
    if (QQuickWindow *window = windowOf(dialog); window && !shown.window) {
        shown.focusBefore = KeyboardFocus::controlBefore(window->activeFocusItem());
        shown.window = window;
    }
    prune();
    m_dialogs.append(shown);
    connect(dialog, &QObject::destroyed, this, &DialogStack::forget, Qt::UniqueConnection);
    if (top() != before)
        Q_EMIT topChanged();
}

void DialogStack::dismiss(QObject *dialog)
{
    QObject *before = top();
    const qsizetype index = indexOf(dialog);
    const Shown gone = index >= 0 ? m_dialogs.takeAt(index) : Shown{};
    prune();
    // Only the topmost dialog had the keys; one going from below leaves the focus with the top.
    if (dialog == before)
        giveFocusBack(gone);
    if (top() != before)
        Q_EMIT topChanged();
}

QQuickItem *DialogStack::cover(QQuickItem *dialog) const
{
    QQuickWindow *window = dialog ? dialog->window() : nullptr;
    if (!window)
        return nullptr;
    for (const QQuickItem *step = dialog->parentItem(); step; step = step->parentItem()) {
        if (step->inherits("QQuickPopupItem"))
            return dialog;
    }
    return window->contentItem();
}

void DialogStack::giveFocusBack(const Shown &gone)
{
    if (canTakeFocusBack(gone.focusBefore, gone.window))
        gone.focusBefore->forceActiveFocus(Qt::OtherFocusReason);
}

void DialogStack::forget()
{
    // The topmost dialog destroyed before it was dismissed goes as if dismissed.
    const bool topGone = !m_dialogs.isEmpty() && m_dialogs.constLast().dialog.isNull();
    const Shown gone = topGone ? m_dialogs.constLast() : Shown{};
    prune();
    if (topGone)
        giveFocusBack(gone);
    Q_EMIT topChanged();
}

void DialogStack::prune()
{
    m_dialogs.removeIf([](const Shown &shown) { return shown.dialog.isNull(); });
}

} // namespace lumerant
