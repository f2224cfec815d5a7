#include "app/ShellViewModel.h"

#include "localisation/Localizer.h"

namespace lumerant {

ShellViewModel::ShellViewModel(Localizer &localizer, QObject *parent)
    : QObject(parent)
    , m_localizer(localizer)
{
    connect(&m_localizer, &Localizer::languageChanged, this, &ShellViewModel::changed);
}

QString ShellViewModel::title() const
{
    return m_localizer.t(QStringLiteral("app"));
}

QString ShellViewModel::statusText() const
{
    return m_localizer.t(QStringLiteral("accountQuotaSignIn"));
}

} // namespace lumerant
