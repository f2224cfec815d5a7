#include "design/DesignRules.h"

#include "design/LanguageChoices.h"
#include "design/StatusStyles.h"

namespace lumerant {

QVariantMap DesignRules::statusCapsule(const QString &verificationStatus, const QString &tone) const
{
    const SymbolLook look = statusCapsuleLook(verificationStatus, tone);
    return {{QStringLiteral("symbol"), look.symbol}, {QStringLiteral("colorRole"), look.colorRole}};
}

QVariantMap DesignRules::verificationBadge(const QString &verificationStatus) const
{
    const VerificationLook look = verificationLook(verificationStatus);
    return {{QStringLiteral("symbol"), look.look.symbol},
            {QStringLiteral("colorRole"), look.look.colorRole},
            {QStringLiteral("labelKey"), look.labelKey},
            {QStringLiteral("helpKey"), look.helpKey}};
}

QColor DesignRules::withAlpha(const QColor &color, qreal alpha) const
{
    QColor result = color;
    result.setAlphaF(float(color.alphaF() * alpha));
    return result;
}

} // namespace lumerant

namespace lumerant {

QStringList DesignRules::languageChoices() const
{
    QStringList list;
    for (const AppLanguage language : lumerantLanguageChoices())
        list.append(rawValue(language));
    return list;
}

} // namespace lumerant
