#include "design/AccessibleItemStates.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include "design/AccessibleControl.h"

namespace lumerant {
namespace {

// Qt Quick's own interface of an item, with the state of its `enabled` added and a menu bar's
// entries read as its items.
class EnabledAwareQuickItem : public QAccessibleQuickItem
{
public:
    explicit EnabledAwareQuickItem(QQuickItem *item)
        : QAccessibleQuickItem(item)
        , m_enabledChanged(QObject::connect(item, &QQuickItem::enabledChanged, item, [item] { announce(item); }))
    {
    }

    ~EnabledAwareQuickItem() override { QObject::disconnect(m_enabledChanged); }

    EnabledAwareQuickItem(const EnabledAwareQuickItem &) = delete;
    EnabledAwareQuickItem &operator=(const EnabledAwareQuickItem &) = delete;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    // Qt Quick 6.4 gives a menu bar's entries the menu bar's own role, which no QML role replaces;
    // read as the bar itself, an entry is never announced as something to open. Widget menu bars
    // read their entries as menu items, and so do these. A control given a role of its own
    // (AccessibleControl) reads as that.
    QAccessible::Role role() const override
    {
        if (isMenuBarEntry())
            return QAccessible::MenuItem;
        return AccessibleControl::roleOf(item()).value_or(QAccessibleQuickItem::role());
    }

    // Qt Quick lists hidden items among an item's children too: a row would read the failure
    // symbol behind its loaded thumbnail, or buttons of a mode not shown. What the user does not
    // see is not read.
    int childCount() const override { return int(shownChildItems().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QQuickItem *> children = shownChildItems();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *node) const override
    {
        auto *childItem = node ? qobject_cast<QQuickItem *>(node->object()) : nullptr;
        return childItem ? int(shownChildItems().indexOf(childItem)) : -1;
    }

    // Qt's interface offers an entry no press either: pressed, it opens its menu as a click does.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleQuickItem::actionNames();
        if (isMenuBarEntry() && !names.contains(pressAction()))
            names.append(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (isMenuBarEntry() && actionName == pressAction()) {
            if (item()->isEnabled())
                QMetaObject::invokeMethod(item(), "triggered");
            return;
        }
        QAccessibleQuickItem::doAction(actionName);
    }

private:
    QList<QQuickItem *> shownChildItems() const
    {
        QList<QQuickItem *> children = childItems();
        children.removeIf([](const QQuickItem *child) { return !child->isVisible(); });
        return children;
    }

    bool isMenuBarEntry() const { return item()->inherits("QQuickMenuBarItem"); }

    static void announce(QQuickItem *item)
    {
        QAccessible::State changed;
        changed.disabled = true;
        changed.focusable = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    }

    QMetaObject::Connection m_enabledChanged;
};

// Asked before Qt Quick's own factory (the last installed is asked first), for the same items.
QAccessibleInterface *enabledAwareItems(const QString &className, QObject *object)
{
    if (className != QLatin1String("QQuickItem"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new EnabledAwareQuickItem(item);
}

} // namespace

void installAccessibleItemStates()
{
    static const bool installed = [] {
        QAccessible::installFactory(enabledAwareItems);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lumerant
