#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The in-window dialogs on screen, newest on top. Only the topmost takes Return and Escape, so
// one key press never acts on two dialogs; when it goes, the one below takes the keys again.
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

Q_SIGNALS:
    void topChanged();

private:
    void forget();
    void prune();

    QList<QPointer<QObject>> m_dialogs;
};

} // namespace lumerant
