/*
 * The settable source emits preferredSchemeChanged only when the stored answer actually changes,
 * so setting the same value twice notifies once.
 */
#include "platform/ColorSchemeSource.h"

namespace lumerant {

FixedColorSchemeSource::FixedColorSchemeSource(std::optional<ColorScheme> scheme, QObject *parent)
    : ColorSchemeSource(parent)
    , m_scheme(scheme)
{
}

void FixedColorSchemeSource::setPreferredScheme(std::optional<ColorScheme> scheme)
{
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    Q_EMIT preferredSchemeChanged();
}

} // namespace lumerant
