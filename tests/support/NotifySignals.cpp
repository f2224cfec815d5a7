/*
 * Attaches one QSignalSpy per distinct notify signal of an object's own properties, then reports
 * each emission by signal name. take() reads and resets the counts; emittedNotifySignals wraps one
 * change between construction and take().
 */
#include "NotifySignals.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>

namespace lumerant::test {

AnnouncedChanges::AnnouncedChanges(QObject &object)
{
    const QMetaObject *meta = object.metaObject();
    // Starting past QObject's own properties skips inherited objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaMethod signal = meta->property(i).notifySignal();
        const QString name = QString::fromLatin1(signal.name());
        // Several properties may share one notify signal; keying by name keeps a single spy, so
        // each emission is counted once.
        if (signal.isValid() && !m_spies.contains(name))
            m_spies[name] = std::make_unique<QSignalSpy>(&object, signal);
    }
}

AnnouncedChanges::~AnnouncedChanges() = default;

QStringList AnnouncedChanges::take()
{
    QStringList names;
    // std::map iterates keys in order, which gives take() its alphabetical result.
    for (const auto &[name, spy] : m_spies) {
        for (qsizetype sent = 0; sent < spy->count(); ++sent)
            names.append(name);
        // Clearing makes the next take() report only emissions after this one.
        spy->clear();
    }
    return names;
}

QStringList emittedNotifySignals(QObject &object, const std::function<void()> &change)
{
    AnnouncedChanges announced(object);
    change();
    return announced.take();
}

} // namespace lumerant::test
