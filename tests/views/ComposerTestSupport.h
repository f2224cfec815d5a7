#pragma once

#include <QByteArray>
#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"

namespace lumerant::test {

// Every visible text below `item` that is also a key of the text table: a lookup that fell back.
// Symbols are drawn from ligature names ("pause", "stop"), which are not texts.
inline QStringList textsThatAreKeys(QQuickItem *item)
{
    QStringList found;
    if (!item->isVisible() || QByteArray(item->metaObject()->className()).startsWith("SymbolIcon"))
        return found;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && LocalizationTable::shared().contains(text.toString()))
        found.append(text.toString());
    for (QQuickItem *child : item->childItems())
        found += textsThatAreKeys(child);
    return found;
}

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
