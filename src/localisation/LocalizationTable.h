#pragma once

#include <optional>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/AppLanguage.h"

namespace lumerant {

// A key's texts, one per text language.
using LanguageTexts = QHash<AppLanguage, QString>;

// The static four-language text table. Its sources are the JSON files of localisation/texts/
// (each maps a key to {"zhHans", "ko", "en", "ja"}); keys that start with "@" are fragments that
// only the assembly steps read, and they are not part of the finished table.
class LocalizationTable
{
public:
    // The texts compiled into the application, assembled once on first use (thread-safe). It is
    // constant data, not a service: nothing can change it, so any code may read it.
    static const LocalizationTable &builtIn();

    // Builds a table from source documents and runs the assembly steps over it.
    static LocalizationTable assemble(const QList<QJsonObject> &sources);

    std::optional<QString> text(const QString &key, AppLanguage language) const;
    bool contains(const QString &key) const { return m_entries.contains(key); }
    QStringList keys() const { return m_entries.keys(); }

private:
    QHash<QString, LanguageTexts> m_entries;
};

// Assembly steps over the loaded sources; each source area owns one. They may read and remove
// fragments ("@" keys); whatever fragments remain afterwards are dropped.
void assembleInterfaceTexts(QHash<QString, LanguageTexts> &entries);
void assembleWorkspaceTexts(QHash<QString, LanguageTexts> &entries);

} // namespace lumerant
