#include "design/WindowPopups.h"

#include <QQuickWindow>

namespace lumerant {
namespace {

// The pop-ups open in `window` that the user puts away with Escape; not the sheets and dialogs,
// which only their own actions close.
QList<QObject *> transientPopups(const QQuickWindow *window)
{
    const QList<QObject *> objects = WindowPopups::objectsIn(window);
    QList<QObject *> popups;
    for (QObject *object : objects) {
        if (!object->inherits("QQuickPopup") || !object->property("opened").toBool() || popups.contains(object))
            continue;
        // Popup.CloseOnEscape
        if (object->property("closePolicy").toInt() & 0x10)
            popups.append(object);
    }
    return popups;
}

} // namespace

void WindowPopups::putAway() const
{
    putAwayIn(window());
}

void WindowPopups::putAwayIn(const QQuickWindow *window)
{
    if (!window)
        return;
    for (QObject *popup : transientPopups(window))
        QMetaObject::invokeMethod(popup, "close");
}

QList<QObject *> WindowPopups::objectsIn(const QQuickWindow *window)
{
    QList<QObject *> objects = window->findChildren<QObject *>();
    objects += window->contentItem()->findChildren<QObject *>();
    return objects;
}

} // namespace lumerant
