#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The design system's rules for QML: `DesignRules.statusCapsule(verification, tone).symbol`.
class DesignRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The raw values of the language choices, automatic first.
    Q_PROPERTY(QStringList languageChoices READ languageChoices CONSTANT)

public:
    using QObject::QObject;

    // {"symbol", "colorRole"}
    Q_INVOKABLE QVariantMap statusCapsule(const QString &verificationStatus, const QString &tone) const;
    // {"symbol", "colorRole", "labelKey", "helpKey"}
    Q_INVOKABLE QVariantMap verificationBadge(const QString &verificationStatus) const;
    Q_INVOKABLE QColor withAlpha(const QColor &color, qreal alpha) const;
    QStringList languageChoices() const;
};

} // namespace lumerant
