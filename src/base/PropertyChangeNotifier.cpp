#include "base/PropertyChangeNotifier.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QSet>

namespace lumerant {

namespace {

// The owner's own properties: QObject's `objectName` keeps its own signal.
int firstOwnProperty()
{
    return QObject::staticMetaObject.propertyCount();
}

} // namespace

PropertyChangeNotifier::PropertyChangeNotifier(QObject &object, QList<QByteArray> ownSignals)
    : m_object(object)
    , m_ownSignals(std::move(ownSignals))
{
}

void PropertyChangeNotifier::remember()
{
    m_tracked.clear();
    const QMetaObject *meta = m_object.metaObject();
    for (int i = firstOwnProperty(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal() && !property.isConstant() && !m_ownSignals.contains(property.notifySignal().name()))
            m_tracked.append(property);
    }
    m_values = readAll();
}

void PropertyChangeNotifier::notify()
{
    // Before the owner is built there is nobody to tell, and its getters may not run yet.
    if (!m_values)
        return;
    const QVariantList values = readAll();
    QList<QMetaMethod> toEmit;
    QSet<int> seen;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i] == m_values->at(i))
            continue;
        const QMetaProperty &property = m_tracked.at(i);
        if (!seen.contains(property.notifySignalIndex())) {
            seen.insert(property.notifySignalIndex());
            toEmit.append(property.notifySignal());
        }
    }
    // Every value is stored before any signal goes out, so a handler that calls back in sees
    // the new state as already told.
    m_values = values;
    for (const QMetaMethod &signal : toEmit)
        signal.invoke(&m_object, Qt::DirectConnection);
}

QVariantList PropertyChangeNotifier::readAll() const
{
    QVariantList values;
    values.reserve(m_tracked.size());
    for (const QMetaProperty &property : m_tracked)
        values.append(property.read(&m_object));
    return values;
}

} // namespace lumerant
