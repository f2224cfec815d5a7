#include "design/QmlStores.h"

#include <mutex>
#include <set>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace lumerant {
namespace {

const char *const registryName = "lumerantQmlStores";

// Lives as a child of its engine, so that each engine keeps its own stores.
class Registry final : public QObject
{
public:
    explicit Registry(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QString::fromLatin1(registryName));
    }

    QHash<QString, QmlStores::Factory> factories;
    QHash<QString, QPointer<QObject>> made;
};

Registry *registryOf(QQmlEngine *engine)
{
    return engine ? engine->findChild<Registry *>(QString::fromLatin1(registryName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Type registration is process-wide; the callback looks the store up in the asking engine.
void registerName(const QString &name)
{
    static std::mutex mutex;
    static std::set<QByteArray> registered;
    const std::lock_guard lock(mutex);
    const auto [entry, inserted] = registered.insert(name.toUtf8());
    if (!inserted)
        return;
    qmlRegisterSingletonType<QObject>(QmlStores::uri, 1, 0, entry->constData(),
                                      [name](QQmlEngine *engine, QJSEngine *) { return QmlStores::store(engine, name); });
}

} // namespace

void QmlStores::install(QQmlEngine &engine, const QHash<QString, Factory> &factories)
{
    Registry *registry = registryOf(&engine);
    if (!registry)
        registry = new Registry(&engine);
    for (auto it = factories.constBegin(); it != factories.constEnd(); ++it) {
        registry->factories.insert(it.key(), it.value());
        registerName(it.key());
    }
}

QmlStores::Factory QmlStores::existing(QObject *object)
{
    QPointer<QObject> guarded(object);
    return [guarded] { return guarded.data(); };
}

QObject *QmlStores::store(QQmlEngine *engine, const QString &name)
{
    Registry *registry = registryOf(engine);
    if (!registry)
        return nullptr;
    if (QObject *made = registry->made.value(name))
        return made;
    const Factory factory = registry->factories.value(name);
    QObject *object = factory ? factory() : nullptr;
    if (object) {
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        registry->made.insert(name, object);
    }
    return object;
}

} // namespace lumerant
