#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QMetaProperty>
#include <QVariant>

class QObject;

namespace lumerant {

// For objects whose read-outs are all derived from state held elsewhere (a store, the language,
// an engine): it remembers the last value of every property that has a notify signal and, on
// `notify()`, emits the notify signal of each one whose value now differs, each signal once. So a
// refresh that changes one read-out wakes only the bindings on that read-out, and one that changes
// nothing emits nothing.
class PropertyChangeNotifier
{
public:
    // The properties announced by one of `ownSignals` are left alone: the owner emits those
    // itself, and telling them again at the next refresh would wake their bindings twice.
    explicit PropertyChangeNotifier(QObject &object, QList<QByteArray> ownSignals = {});
    PropertyChangeNotifier(const PropertyChangeNotifier &) = delete;
    PropertyChangeNotifier &operator=(const PropertyChangeNotifier &) = delete;

    // Takes the values to compare against. Call it at the end of the owner's constructor, once
    // every getter can run; until then notify() does nothing.
    void remember();
    void notify();

private:
    QVariantList readAll() const;

    QObject &m_object;
    QList<QByteArray> m_ownSignals;
    // The properties compared, found once: those with a notify signal the owner does not send itself.
    QList<QMetaProperty> m_tracked;
    std::optional<QVariantList> m_values;
};

} // namespace lumerant
