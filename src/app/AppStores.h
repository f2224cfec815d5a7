/*
 * Exposes four process objects to QML as singletons named Shell, Commands, QuitController and
 * AppEvents. Each is registered through a foreign gadget, so the wrapped classes carry no
 * singleton macros. QML calls each gadget's create with its engine, and create returns the object
 * stored in that engine's QmlStores under the same name. The JavaScript engine argument goes
 * unused.
 */
#pragma once

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "app/ApplicationEvents.h"
#include "app/CommandMenu.h"
#include "app/QuitController.h"
#include "app/ShellViewModel.h"
#include "design/QmlStores.h"

// QJSEngine appears only as an unnamed pointer parameter, so a forward declaration is enough.
class QJSEngine;

namespace lumerant {

// The stores of `import Lumerant.App`: QML singletons whose objects come from the engine's
// QmlStores (see design/DesignStores.h for why they are wrappers).

struct ShellSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::ShellViewModel)
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON

public:
    static ShellViewModel *create(QQmlEngine *engine, QJSEngine *)
    {
        // The string is the key looked up in this engine's QmlStores, and it equals the QML name
        // above. If the two keys diverge, the stored object is not found.
        return QmlStores::singleton<ShellViewModel>(engine, QStringLiteral("Shell"));
    }
};

struct CommandsSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::CommandMenu)
    QML_NAMED_ELEMENT(Commands)
    QML_SINGLETON

public:
    static CommandMenu *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<CommandMenu>(engine, QStringLiteral("Commands"));
    }
};

struct QuitControllerSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::QuitController)
    QML_NAMED_ELEMENT(QuitController)
    QML_SINGLETON

public:
    static QuitController *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<QuitController>(engine, QStringLiteral("QuitController"));
    }
};

struct AppEventsSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::ApplicationEvents)
    QML_NAMED_ELEMENT(AppEvents)
    QML_SINGLETON

public:
    static ApplicationEvents *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<ApplicationEvents>(engine, QStringLiteral("AppEvents"));
    }
};

} // namespace lumerant
