#include "NotifySignals.h"

#include <map>
#include <memory>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>

namespace lumerant::test {

QStringList emittedNotifySignals(QObject &object, const std::function<void()> &change)
{
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject *meta = object.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaMethod signal = meta->property(i).notifySignal();
        const QString name = QString::fromLatin1(signal.name());
        if (signal.isValid() && !spies.contains(name))
            spies[name] = std::make_unique<QSignalSpy>(&object, signal);
    }
    change();
    QStringList emitted;
    for (const auto &[name, spy] : spies) {
        for (qsizetype i = 0; i < spy->count(); ++i)
            emitted.append(name);
    }
    return emitted;
}

} // namespace lumerant::test
