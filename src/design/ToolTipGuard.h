#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace lumerant {

// Keeps the window's shared tooltip true to the item it is shown for, from the moment it is asked
// to show, while it still waits out its delay, until it closes. QML cannot do this itself:
// - The tooltip takes its text when it is asked to show; Qt hands it a later text only once it is
//   open. A text that changes during the delay (the generate button's cost, as its own press
//   starts a run) would open stale: the new text goes to it at once.
// - A Loader that replaces a page switches the page's bindings off before it takes the page out of
//   the window, and deletes the page only when the event loop that replaced it runs again (after a
//   dialog's own loop, say). Until then the tooltip would open without a window, which Qt warns
//   about, or stay over the next page: it is closed when the item leaves its window.
class ToolTipGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The item the tooltip is shown for.
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    // The shared tooltip (`ToolTip.toolTip`).
    Q_PROPERTY(QObject *toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
    // The item's tooltip text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    using QObject::QObject;

    QQuickItem *item() const;
    void setItem(QQuickItem *item);
    QObject *toolTip() const { return m_toolTip; }
    void setToolTip(QObject *toolTip);
    QString text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void itemChanged();
    void toolTipChanged();
    void textChanged();

private:
    // Whether the shared tooltip is the item's now: shown, or waiting to show, for it.
    bool showsForItem() const;
    void windowChanged(QQuickWindow *window);

    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_toolTip;
    QString m_text;
};

} // namespace lumerant
