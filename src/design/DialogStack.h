#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace lumerant {

// The in-window dialogs on screen, newest on top. Only the topmost takes Return and Escape, so
// one key press never acts on two dialogs; when it goes, the one below takes the keys again.
// When the topmost dialog goes, the keyboard's focus returns to where it was before that dialog
// came, so Tab carries on from there. A pop-up (a sheet) is presented before it takes the focus,
// on its aboutToShow, so that where the focus was is the control that opened it.
class DialogStack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *top READ top NOTIFY topChanged)

public:
    using QObject::QObject;

    QObject *top() const;
    // Every dialog on screen, the topmost last.
    QList<QObject *> shown() const;
    // Puts the dialog on top (again, when it already is in the stack).
    Q_INVOKABLE void present(QObject *dialog);
    Q_INVOKABLE void dismiss(QObject *dialog);

    // What an in-window dialog placed at `dialog` must cover so that nothing behind it can be
    // used: the window's whole content (its sidebar and menu bar included), unless the dialog
    // lies in a pop-up such as a sheet, which keeps everything behind it out of reach itself;
    // there the dialog covers the place it was given. Null while the dialog has no window.
    Q_INVOKABLE QQuickItem *cover(QQuickItem *dialog) const;

Q_SIGNALS:
    void topChanged();

private:
    struct Shown
    {
        QPointer<QObject> dialog;
        // What had the keyboard's focus when the dialog came, and in which window: a dialog made
        // by a list (the settings page's) is taken out of its window before it is dismissed.
        QPointer<QQuickItem> focusBefore;
        QPointer<QQuickWindow> window;
    };

    void giveFocusBack(const Shown &gone);
    void forget();
    void prune();
    qsizetype indexOf(const QObject *dialog) const;

    QList<Shown> m_dialogs;
};

} // namespace lumerant
