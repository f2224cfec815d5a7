#pragma once

#include <map>
#include <memory>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

namespace lumerant::test {

// Spies on every notify signal of an object's own properties, to check that a change announces
// exactly the read-outs it moved, each once.
class AnnouncedChanges
{
public:
    explicit AnnouncedChanges(QObject &object)
    {
        const QMetaObject *meta = object.metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaMethod signal = meta->property(i).notifySignal();
            if (signal.isValid() && !m_spies.contains(QString::fromLatin1(signal.name())))
                m_spies[QString::fromLatin1(signal.name())] =
                    std::make_unique<QSignalSpy>(&object, QByteArray("2" + signal.methodSignature()).constData());
        }
    }

    // The signals sent since the last call, sorted by name; one sent more than once reads
    // "name xN", so comparing with a plain list of names also checks that each went out once.
    QStringList take()
    {
        QStringList names;
        for (const auto &[name, spy] : m_spies) {
            if (spy->count() == 1)
                names.append(name);
            else if (spy->count() > 1)
                names.append(name + QStringLiteral(" x") + QString::number(spy->count()));
            spy->clear();
        }
        return names;
    }

private:
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace lumerant::test
