#include "design/AccessiblePopup.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQml/qqmlinfo.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>

namespace lumerant {

AccessiblePopup::AccessiblePopup(QObject *popup)
    : QObject(popup)
    , m_popup(popup)
{
    if (!popup->inherits("QQuickPopup")) {
        qmlWarning(popup) << "AccessiblePopup is attached to a Popup only";
        return;
    }
    // The item that draws the pop-up holds its content: a content item given later is held by the
    // same item, but what is read is set again, should Qt Quick ever make it anew.
    connect(popup, SIGNAL(contentItemChanged()), this, SLOT(apply()));
}

void AccessiblePopup::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    apply();
    Q_EMIT nameChanged();
}

QQuickItem *AccessiblePopup::itemOf(const QObject *popup)
{
    if (!popup || !popup->inherits("QQuickPopup"))
        return nullptr;
    // Qt Quick gives no public way to the item that draws a pop-up; its content item is that
    // item's child, always there (Qt Quick makes an empty one when none is given).
    const auto *content = popup->property("contentItem").value<QQuickItem *>();
    QQuickItem *item = content ? content->parentItem() : nullptr;
    return item && item->inherits("QQuickPopupItem") ? item : nullptr;
}

void AccessiblePopup::apply()
{
    QQuickItem *item = itemOf(m_popup);
    if (!item)
        return;
    auto *accessible = qobject_cast<QQuickAccessibleAttached *>(qmlAttachedPropertiesObject<QQuickAccessibleAttached>(item, true));
    if (!accessible)
        return;
    accessible->setRole(QAccessible::Dialog);
    accessible->setName(m_name);
}

} // namespace lumerant
