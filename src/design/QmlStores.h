#pragma once

#include <functional>

#include <QHash>
#include <QString>

class QObject;
class QQmlEngine;

namespace lumerant {

// The application's stores as QML singletons of `import Lumerant` (`Localizer`, `Theme`,
// `Library`, …), bound per engine: the application installs its real stores, a view test installs
// fakes in its own engine. A store made by a factory is created the first time a QML file reads
// it and kept for the engine's lifetime; its owner (not the engine) deletes it.
class QmlStores
{
public:
    using Factory = std::function<QObject *()>;

    static inline const char *uri = "Lumerant";

    // Call before the engine loads the first component that imports the stores.
    static void install(QQmlEngine &engine, const QHash<QString, Factory> &factories);
    // A factory that hands out an existing object.
    static Factory existing(QObject *object);
    // The store of that name in the engine, made now if needed; null when none was installed.
    static QObject *store(QQmlEngine *engine, const QString &name);
};

} // namespace lumerant
