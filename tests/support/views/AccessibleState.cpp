#include "support/views/AccessibleState.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QQuickItem>
#include <QSet>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace lumerant::test {
namespace {

// Roles of nodes a user presses, types into or picks from.
bool isActionable(QAccessible::Role role)
{
    static const QSet<QAccessible::Role> roles{
        QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::Link,
        QAccessible::MenuItem, QAccessible::ComboBox, QAccessible::EditableText, QAccessible::ListItem,
        QAccessible::PageTab, QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::Slider,
        QAccessible::SpinBox, QAccessible::Cell, QAccessible::TreeItem,
    };
    return roles.contains(role);
}

// Whether the node hangs in the window's tree: each ancestor lists it among its children (an
// ignored node is left out of its parent's children).
bool isInTree(QAccessibleInterface *node)
{
    for (QAccessibleInterface *child = node; child && child->role() != QAccessible::Window;) {
        QAccessibleInterface *parent = child->parent();
        if (!parent || parent->indexOfChild(child) < 0)
            return false;
        child = parent;
    }
    return true;
}

// What the platform's accessibility bridge does when a screen reader starts or stops listening:
// QAccessible turns active and every control made so far joins the tree with its role.
void setReaderListening(bool listening)
{
    if (QPlatformAccessibility *bridge = QGuiApplicationPrivate::platformIntegration()->accessibility())
        bridge->setActive(listening);
}

QString enabledText(bool enabled)
{
    return enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

} // namespace

AccessibilityOn::AccessibilityOn()
{
    setReaderListening(true);
}

AccessibilityOn::~AccessibilityOn()
{
    setReaderListening(false);
}

QAccessibleInterface *accessibleNodeOf(QQuickItem *control)
{
    for (QQuickItem *item = control; item; item = item->parentItem()) {
        if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item))
            return node;
    }
    return nullptr;
}

QString accessibleStateMismatch(QQuickItem *control)
{
    QAccessibleInterface *node = accessibleNodeOf(control);
    if (!node || !isInTree(node))
        return {};
    const bool pressable = control->isEnabled();
    if (node->state().disabled == pressable)
        return QStringLiteral("read as %1 while %2").arg(enabledText(!node->state().disabled), enabledText(pressable));
    return {};
}

QString accessibleMismatch(QQuickItem *control)
{
    QAccessibleInterface *node = accessibleNodeOf(control);
    if (!node || !isInTree(node))
        return QStringLiteral("not in the accessibility tree");
    // An area that takes the keyboard's focus itself (a viewer stepped by the arrow keys) is
    // tapped to give it that focus: it is read as the area it is, not as a control.
    const auto *nodeItem = qobject_cast<const QQuickItem *>(node->object());
    const bool focusArea = control->isFocusScope() || control->activeFocusOnTab() || (nodeItem && nodeItem->activeFocusOnTab());
    if (!focusArea && !isActionable(node->role()))
        return QStringLiteral("read as %1, not as a control")
            .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())));
    if (node->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("has no accessible name");
    return accessibleStateMismatch(control);
}

} // namespace lumerant::test
