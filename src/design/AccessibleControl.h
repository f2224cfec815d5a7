#pragma once

#include <optional>

#include <QAccessible>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// What a screen reader reads a control as where it stands for something other than its class: a
// press area that is an entry of a list, or the header of a list's section. Qt Quick 6.4 reads a
// control as its class's role (a press area as a button) whatever `Accessible.role` says, and sets
// that role back whenever assistive technology turns on; the design system's accessible items
// (installAccessibleItemStates) read this one instead. Attached to a control:
//     AccessibleControl.role: Accessible.ListItem
class AccessibleControl : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AccessibleControl is attached to a control.")
    QML_ATTACHED(lumerant::AccessibleControl)
    Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)

public:
    explicit AccessibleControl(QObject *control);

    static AccessibleControl *qmlAttachedProperties(QObject *object) { return new AccessibleControl(object); }

    int role() const { return m_role; }
    void setRole(int role);

    // The role given to `item` through this, if any.
    static std::optional<QAccessible::Role> roleOf(const QObject *item);

Q_SIGNALS:
    void roleChanged();

private:
    int m_role = QAccessible::NoRole;
};

} // namespace lumerant
