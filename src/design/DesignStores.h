#pragma once

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "design/QmlStores.h"
#include "design/Theme.h"
#include "library/LibraryStore.h"
#include "localisation/Localizer.h"

class QJSEngine;

namespace lumerant {

// The stores of `import Lumerant.Design`: QML singletons whose objects come from the engine's
// QmlStores. They are declared on wrappers rather than on the classes because QML makes a fresh
// object of a default-constructible singleton class instead of calling its create().

struct ThemeSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

public:
    static Theme *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<Theme>(engine, QStringLiteral("Theme"));
    }
};

struct LocalizerSingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::Localizer)
    QML_NAMED_ELEMENT(Localizer)
    QML_SINGLETON

public:
    static Localizer *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<Localizer>(engine, QStringLiteral("Localizer"));
    }
};

struct LibrarySingleton
{
    Q_GADGET
    QML_FOREIGN(lumerant::LibraryStore)
    QML_NAMED_ELEMENT(Library)
    QML_SINGLETON

public:
    static LibraryStore *create(QQmlEngine *engine, QJSEngine *)
    {
        return QmlStores::singleton<LibraryStore>(engine, QStringLiteral("Library"));
    }
};

} // namespace lumerant
