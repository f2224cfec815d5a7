#pragma once

#include <functional>

#include <QHash>
#include <QString>

class QMetaObject;
class QObject;
class QQmlEngine;

namespace lumerant {

// The application's stores that QML reads as singletons (`Localizer`, `Theme`, `Root`, …), bound
// per engine: the application installs its real stores, a view test installs fakes in its own
// engine. Each store's QML type (DesignStores.h, RootStores.h, AppStores.h) finds its object here
// through singleton(). A store made by a factory is created the first time a QML file reads it and
// kept for the engine's lifetime; its owner (not the engine) deletes it.
class QmlStores
{
public:
    using Factory = std::function<QObject *()>;

    // Call before the engine loads the first component that reads the stores.
    static void install(QQmlEngine &engine, const QHash<QString, Factory> &factories);
    // A factory that hands out an existing object.
    static Factory existing(QObject *object);
    // The store of that name in the engine, made now if needed; null when none was installed.
    static QObject *store(QQmlEngine *engine, const QString &name);

    // The store for a QML singleton's create(): null, with a critical message naming the store,
    // when the engine has none of that name or it is not a `Store`.
    template<typename Store>
    static Store *singleton(QQmlEngine *engine, const QString &name)
    {
        return static_cast<Store *>(required(engine, name, Store::staticMetaObject));
    }

private:
    static QObject *required(QQmlEngine *engine, const QString &name, const QMetaObject &type);
};

} // namespace lumerant
