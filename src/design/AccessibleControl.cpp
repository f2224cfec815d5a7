/*
 * Stores the role set on a control's attached object and lets roleOf read it back from an item,
 * treating NoRole as no role given.
 */
#include "design/AccessibleControl.h"

#include <QtQml/qqml.h>

namespace lumerant {

AccessibleControl::AccessibleControl(QObject *control)
    : QObject(control)
{
}

void AccessibleControl::setRole(int role)
{
    if (role == m_role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
}

std::optional<QAccessible::Role> AccessibleControl::roleOf(const QObject *item)
{
    // Passing false only looks up an existing attached object, so an item never given a role gets
    // nullopt.
    const auto *attached = qobject_cast<const AccessibleControl *>(qmlAttachedPropertiesObject<AccessibleControl>(item, false));
    if (!attached || attached->m_role == QAccessible::NoRole)
        return std::nullopt;
    return QAccessible::Role(attached->m_role);
}

} // namespace lumerant
