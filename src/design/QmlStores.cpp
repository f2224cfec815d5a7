/*
 * Keeps, per QML engine, a table of named factories and a cache of the objects they made, held in
 * a Registry object that is a child of the engine. install() creates or extends that registry.
 * store() returns a cached object first, and otherwise calls the factory once and caches any
 * non-null result. required() wraps store() with a type check and a critical log for QML
 * singletons, and existing() turns an object owned elsewhere into a factory. install() must run on
 * an engine before store() can find anything in it.
 */
#include "design/QmlStores.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcQmlStores, "lumerant.qmlstores", QtWarningMsg)

namespace lumerant {
namespace {

// Object name that tells the registry apart from the engine's other children; registryOf()
// searches the direct children by it.
const char *const registryName = "lumerantQmlStores";

// Lives as a child of its engine, so that each engine keeps its own stores.
class Registry final : public QObject
{
public:
    // Parented to the engine, so the registry and its tables are deleted with the engine, while
    // the stores themselves are not.
    explicit Registry(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QString::fromLatin1(registryName));
    }

    QHash<QString, QmlStores::Factory> factories;
    // QPointer entries turn null once their object is deleted, and store() then falls through to
    // the factory again.
    QHash<QString, QPointer<QObject>> made;
};

Registry *registryOf(QQmlEngine *engine)
{
    // A null engine yields a null registry, so store() and required() report that no store is
    // installed.
    return engine ? engine->findChild<Registry *>(QString::fromLatin1(registryName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

void QmlStores::install(QQmlEngine &engine, const QHash<QString, Factory> &factories)
{
    Registry *registry = registryOf(&engine);
    if (!registry)
        registry = new Registry(&engine);
    // QHash::insert of a whole hash overwrites factories with the same name and keeps the others;
    // objects already cached in `made` are not replaced.
    registry->factories.insert(factories);
}

QmlStores::Factory QmlStores::existing(QObject *object)
{
    QPointer<QObject> guarded(object);
    // Captures a guard rather than the raw pointer, so once the object is deleted this factory
    // yields null instead of a dangling pointer.
    return [guarded] { return guarded.data(); };
}

QObject *QmlStores::store(QQmlEngine *engine, const QString &name)
{
    Registry *registry = registryOf(engine);
    if (!registry)
        return nullptr;
    // A cached object wins even when a later install() has replaced that name's factory.
    if (QObject *made = registry->made.value(name))
        return made;
    const Factory factory = registry->factories.value(name);
    QObject *object = factory ? factory() : nullptr;
    if (object) {
        // CppOwnership stops the JavaScript garbage collector from deleting a store handed to QML;
        // the store's owner keeps that job.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        registry->made.insert(name, object);
    }
    return object;
}

QObject *QmlStores::required(QQmlEngine *engine, const QString &name, const QMetaObject &type)
{
    // QML would only see `null` and fail somewhere later with a TypeError; say which store is wrong.
    QObject *object = store(engine, name);
    if (!object) {
        qCCritical(lcQmlStores).noquote() << "the QML store" << name << "has no object in this engine: it was not installed or its owner is gone";
        return nullptr;
    }
    // QMetaObject::cast gives null when the object does not inherit `type`, for example a fake
    // store of an unrelated class.
    if (!type.cast(object)) {
        qCCritical(lcQmlStores).noquote() << "the QML store" << name << "is a" << object->metaObject()->className()
                                          << "and not a" << type.className();
        return nullptr;
    }
    return object;
}

} // namespace lumerant
