#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace lumerant {

// Closes the window's shared tooltip when the item it is shown for leaves its window, whether it
// is still waiting out its delay or shown already. QML cannot do this itself: a Loader that
// replaces a page switches the page's bindings off before it takes the page out of the window,
// and deletes the page only when the event loop that replaced it runs again (after a dialog's own
// loop, say). Until then the tooltip would open without a window, which Qt warns about, or stay
// over the next page.
class ToolTipWindowGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The item the tooltip is shown for.
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    // The shared tooltip (`ToolTip.toolTip`).
    Q_PROPERTY(QObject *toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)

public:
    using QObject::QObject;

    QQuickItem *item() const;
    void setItem(QQuickItem *item);
    QObject *toolTip() const { return m_toolTip; }
    void setToolTip(QObject *toolTip);

Q_SIGNALS:
    void itemChanged();
    void toolTipChanged();

private:
    void windowChanged(QQuickWindow *window);

    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_toolTip;
};

} // namespace lumerant
