#include "support/views/AccessibleState.h"

#include <QAccessible>
#include <QMap>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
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

// The visible, non-empty texts drawn inside the item, leaving out symbols (a ligature's name) and
// what a control inside it reads itself.
QStringList shownTexts(const QQuickItem *item)
{
    QStringList texts;
    for (QQuickItem *child : item->childItems()) {
        const bool symbol = QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("SymbolIcon"));
        if (!child->isVisible() || symbol || child->inherits("QQuickAbstractButton"))
            continue;
        const QString text = child->inherits("QQuickText") ? child->property("text").toString().trimmed() : QString();
        if (!text.isEmpty())
            texts.append(text);
        texts += shownTexts(child);
    }
    return texts;
}

// The first node below `node` that stands for an item the user does not see, or null.
QAccessibleInterface *hiddenDescendant(QAccessibleInterface *node)
{
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface *child = node->child(index);
        if (!child)
            continue;
        const auto *item = qobject_cast<const QQuickItem *>(child->object());
        if (item && !item->isVisible())
            return child;
        if (QAccessibleInterface *hidden = hiddenDescendant(child))
            return hidden;
    }
    return nullptr;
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
    // tapped to give it that focus: it is read as the area it is, not as a control. So is the
    // heading of a list's section, which the list's keys walk to.
    const auto *nodeItem = qobject_cast<const QQuickItem *>(node->object());
    const bool focusArea = control->isFocusScope() || control->activeFocusOnTab() || (nodeItem && nodeItem->activeFocusOnTab())
                           || node->role() == QAccessible::Heading;
    if (!focusArea && !isActionable(node->role()))
        return QStringLiteral("read as %1, not as a control")
            .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())));
    if (node->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("has no accessible name");
    return accessibleStateMismatch(control);
}

QString accessibleContentMismatch(QQuickItem *control)
{
    QAccessibleInterface *node = accessibleNodeOf(control);
    if (!node || !isInTree(node))
        return {};
    if (QAccessibleInterface *hidden = hiddenDescendant(node))
        return QStringLiteral("reads a hidden part \"%1\"").arg(hidden->text(QAccessible::Name));
    const QString name = node->text(QAccessible::Name).trimmed();
    static const QRegularExpression bareNumber(QStringLiteral("^[\\d\\s.,:/#+-]+$"));
    // A number among a menu's choices is read with the menu; a button alone has nothing else.
    if (node->role() != QAccessible::MenuItem && bareNumber.match(name).hasMatch())
        return QStringLiteral("named by a bare number \"%1\"").arg(name);
    if (node->role() == QAccessible::ListItem) {
        const QString read = name + u'\n' + node->text(QAccessible::Description);
        for (const QString &text : shownTexts(control)) {
            if (!read.contains(text))
                return QStringLiteral("does not read \"%1\" that it shows").arg(text);
        }
    }
    const QVariant selected = control->property("selected");
    if (selected.metaType() == QMetaType::fromType<bool>()) {
        const bool readSelected = node->state().selected || node->state().checked;
        if (readSelected != selected.toBool())
            return selected.toBool() ? QStringLiteral("drawn as selected but not read so") : QStringLiteral("read as selected but not drawn so");
    }
    return {};
}

QStringList sharedAccessibleNames(const QList<QQuickItem *> &controls)
{
    QSet<QObject *> seen;
    QMap<QString, int> readers;
    for (QQuickItem *control : controls) {
        QAccessibleInterface *node = accessibleNodeOf(control);
        if (!node || !isInTree(node) || seen.contains(node->object()))
            continue;
        seen.insert(node->object());
        // Controls of one kind, each read as the others: a screen reader says the role too, and
        // the kind tells the rows' Remove apart from the page's.
        const QString name = node->text(QAccessible::Name).trimmed();
        if (!name.isEmpty())
            ++readers[name + QStringLiteral("\t") + QString::fromLatin1(control->metaObject()->className())];
    }
    QStringList shared;
    for (auto it = readers.cbegin(); it != readers.cend(); ++it) {
        if (it.value() > 1)
            shared.append(QStringLiteral("\"%1\" read by %2 controls").arg(it.key().section(u'\t', 0, 0)).arg(it.value()));
    }
    return shared;
}

namespace {

void appendRead(QAccessibleInterface *node, QStringList &read)
{
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface *child = node->child(index);
        if (!child)
            continue;
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
            const QString text = child->text(kind).trimmed();
            if (!text.isEmpty())
                read.append(text);
        }
        appendRead(child, read);
    }
}

} // namespace

QStringList readingOrder(QQuickItem *layer)
{
    QStringList read;
    if (QAccessibleInterface *node = layer ? accessibleNodeOf(layer) : nullptr)
        appendRead(node, read);
    return read;
}

QString dialogMismatch(QQuickItem *layer)
{
    QAccessibleInterface *node = layer ? accessibleNodeOf(layer) : nullptr;
    if (!node || node->object() != layer || !isInTree(node))
        return QStringLiteral("not in the accessibility tree as a dialog of its own");
    if (node->role() != QAccessible::Dialog && node->role() != QAccessible::AlertMessage)
        return QStringLiteral("read as %1, not as a dialog")
            .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())));
    if (node->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("a dialog without a name");
    return {};
}

QString dialogFocusMismatch(QQuickItem *layer)
{
    QQuickItem *focused = layer && layer->window() ? layer->window()->activeFocusItem() : nullptr;
    if (!focused || !(focused == layer || layer->isAncestorOf(focused)))
        return QStringLiteral("the focus is outside the dialog");
    QAccessibleInterface *node = accessibleNodeOf(focused);
    if (!node || node->object() == layer || !isInTree(node) || node->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("no named control of the dialog has the focus");
    return {};
}

} // namespace lumerant::test
