#pragma once

#include <memory>
#include <ostream>

#include <QByteArray>
#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "support/QStringPrinting.h"

namespace lumerant::test {

// A Localizer over the built-in table with its own preferences in a temporary folder.
class TestLocalizer
{
public:
    explicit TestLocalizer(const QString &language = QStringLiteral("en"))
        : m_preferences(QStringLiteral("views-test"), m_folder.path())
        , m_localizer(m_preferences, LocalizationTable::builtIn())
    {
        m_localizer.setSelected(language);
    }
    Localizer &operator*() { return m_localizer; }
    Localizer *operator->() { return &m_localizer; }

private:
    QTemporaryDir m_folder;
    Preferences m_preferences;
    Localizer m_localizer;
};

// Every visible text below `item` that is also a key of the text table: a lookup that fell back.
// Symbols are drawn from ligature names ("pause", "stop"), which are not texts.
inline QStringList textsThatAreKeys(QQuickItem *item)
{
    QStringList found;
    if (!item->isVisible() || QByteArray(item->metaObject()->className()).startsWith("SymbolIcon"))
        return found;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && LocalizationTable::builtIn().contains(text.toString()))
        found.append(text.toString());
    for (QQuickItem *child : item->childItems())
        found += textsThatAreKeys(child);
    return found;
}

} // namespace lumerant::test
