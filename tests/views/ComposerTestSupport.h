#pragma once

#include <QTemporaryDir>

#include "base/Preferences.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"

namespace lumerant::test {

// A localizer on its own preferences in a temporary folder, set to a language.
class ComposerTexts
{
public:
    explicit ComposerTexts(AppLanguage language = AppLanguage::en) { m_localizer.setSelected(rawValue(language)); }

    Localizer &localizer() { return m_localizer; }
    void setLanguage(AppLanguage language) { m_localizer.setSelected(rawValue(language)); }

private:
    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("composer"), m_folder.path()};
    Localizer m_localizer{m_preferences, LocalizationTable::shared()};
};

} // namespace lumerant::test
