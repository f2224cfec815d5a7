/*
 * Turns a check outcome into the service card's status line, in the given language.
 */
#include "views/settings/ServiceCheckPresentation.h"

#include "localisation/Localizer.h"

namespace lumerant {

QString ServiceCheckPresentation::statusText(AppLanguage language) const
{
    switch (m_kind) {
    case Kind::available:
        return Localizer::tableText(QStringLiteral("serviceAvailable"), language);
    case Kind::unavailable:
        return Localizer::tableText(QStringLiteral("serviceNotEnabled"), language);
    case Kind::failure:
        // Only failure() builds this kind, always with an error, so the optional holds a value.
        return m_error->localizedDescription(language);
    }
    return {};
}

} // namespace lumerant
