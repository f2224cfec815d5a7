#pragma once

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "design/QmlStores.h"
#include "views/root/RootPages.h"
#include "views/root/RootViewModel.h"

class QJSEngine;

namespace lumerant {

// The stores of `import Lumerant.Views`: QML singletons whose objects come from the engine's
// QmlStores (see design/DesignStores.h for why they are wrappers).

struct RootSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::RootViewModel)
    QML_NAMED_ELEMENT(Root)
    QML_SINGLETON

public:
    static RootViewModel *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<RootViewModel>(engine, QStringLiteral("Root"));
    }
};

struct PagesSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::RootPages)
    QML_NAMED_ELEMENT(Pages)
    QML_SINGLETON

public:
    static RootPages *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<RootPages>(engine, QStringLiteral("Pages"));
    }
};

} // namespace lumerant
