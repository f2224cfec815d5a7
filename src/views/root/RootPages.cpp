#include "views/root/RootPages.h"

#include <QJSEngine>

namespace lumerant {

void RootPages::setFactory(const QString &name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

QObject *RootPages::make(const QString &name, QObject *owner) const
{
    const Factory factory = m_factories.value(name);
    if (!factory || !owner)
        return nullptr;
    QObject *page = factory(owner);
    if (page) {
        // The owner deletes it with the page; the script engine must never collect it first.
        page->setParent(owner);
        QJSEngine::setObjectOwnership(page, QJSEngine::CppOwnership);
    }
    return page;
}

} // namespace lumerant
