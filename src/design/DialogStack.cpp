#include "design/DialogStack.h"

namespace lumerant {

QObject *DialogStack::top() const
{
    for (auto it = m_dialogs.crbegin(); it != m_dialogs.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

QList<QObject *> DialogStack::shown() const
{
    QList<QObject *> dialogs;
    for (const QPointer<QObject> &dialog : m_dialogs) {
        if (dialog)
            dialogs.append(dialog);
    }
    return dialogs;
}

void DialogStack::present(QObject *dialog)
{
    QObject *before = top();
    m_dialogs.removeAll(dialog);
    prune();
    m_dialogs.append(dialog);
    connect(dialog, &QObject::destroyed, this, &DialogStack::forget, Qt::UniqueConnection);
    if (top() != before)
        Q_EMIT topChanged();
}

void DialogStack::dismiss(QObject *dialog)
{
    QObject *before = top();
    m_dialogs.removeAll(dialog);
    prune();
    if (top() != before)
        Q_EMIT topChanged();
}

void DialogStack::forget()
{
    prune();
    Q_EMIT topChanged();
}

void DialogStack::prune()
{
    m_dialogs.removeAll(nullptr);
}

} // namespace lumerant
