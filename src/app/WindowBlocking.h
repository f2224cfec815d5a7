#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace lumerant {

// Whether a modal panel (a file dialog) holds the window this item is in. Qt keeps the window's
// clicks and keys from it meanwhile, but an application-wide shortcut still fires: the window's
// shortcuts ask this first, so that nothing switches, opens or quits behind an open panel.
// A click on the held window hands the keys back to the panel: the desktop gives the clicked window
// the focus, where Qt would drop every key (Escape and Tab too) until the panel was clicked.
class WindowBlocking : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)

public:
    explicit WindowBlocking(QQuickItem *parent = nullptr);

    bool blocked() const { return m_blocked; }

Q_SIGNALS:
    void blockedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void setBlocked(bool blocked);
    void returnKeysToModal();

    QPointer<QQuickWindow> m_window;
    bool m_blocked = false;
};

} // namespace lumerant
