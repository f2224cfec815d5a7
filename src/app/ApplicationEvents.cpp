/*
 * Turns a posted notification name into its matching signal with the object text; an unknown name
 * emits nothing and returns false.
 */
#include "app/ApplicationEvents.h"

namespace lumerant {

bool ApplicationEvents::post(const QString &name, const QString &object)
{
    if (name == reopenName)
        Q_EMIT reopen();
    else if (name == selectPageName)
        Q_EMIT selectPage(object);
    else if (name == quickActionName)
        Q_EMIT quickAction(object);
    else
        return false;
    return true;
}

} // namespace lumerant
