#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace lumerant {

// What a screen reader reads of a pop-up that asks or shows something as a dialog (a sheet, a
// confirmation): a dialog named by the title it shows. Qt Quick 6.4 reads every pop-up as a dialog
// without a name, and takes no `Accessible` properties on a pop-up, which is no item; they belong
// on the item Qt Quick makes to draw it, which assistive technology reads. Attached to a Popup:
//     AccessiblePopup.name: root.t("taskQueue")
class AccessiblePopup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AccessiblePopup is attached to a Popup.")
    QML_ATTACHED(lumerant::AccessiblePopup)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit AccessiblePopup(QObject *popup);

    static AccessiblePopup *qmlAttachedProperties(QObject *object) { return new AccessiblePopup(object); }

    QString name() const { return m_name; }
    void setName(const QString &name);

    // The item that draws `popup` and is read for it; null for what is not a pop-up.
    static QQuickItem *itemOf(const QObject *popup);

Q_SIGNALS:
    void nameChanged();

private Q_SLOTS:
    void apply();

private:
    QPointer<QObject> m_popup;
    QString m_name;
};

} // namespace lumerant
