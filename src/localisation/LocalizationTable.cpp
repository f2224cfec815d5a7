/*
 * Loads the JSON text sources compiled into the resources, merges them into one map from key to
 * per-language texts, runs the two assembly steps, then drops every "@" fragment. builtIn()
 * assembles this once into a function-local static, while assemble() can build a table from any
 * given sources. text() returns nothing when either the key or the language is absent, leaving
 * fallbacks to its callers.
 */
#include "localisation/LocalizationTable.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace lumerant {
namespace {

QList<QJsonObject> builtInSources()
{
    QList<QJsonObject> sources;
    const QDir folder(QStringLiteral(":/lumerant/texts"));
    // Files are read in name order; because assemble() inserts whole entries, a key defined in two
    // files keeps the entry from the file sorted last.
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("text table source %s cannot be opened", qPrintable(name));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // The sources are compiled in; a broken one is a build defect that tests catch.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qFatal("text table source %s is not a JSON object: %s", qPrintable(name),
                   qPrintable(error.errorString()));
        sources.append(document.object());
    }
    return sources;
}

// Only string values under supported languages are kept, so a missing or non-string text leaves
// the language absent rather than empty; a non-object value yields an entry with no texts.
LanguageTexts languageTexts(const QJsonObject &object)
{
    LanguageTexts texts;
    for (AppLanguage language : AppLanguages::supported()) {
        const QJsonValue value = object.value(rawValue(language));
        if (value.isString())
            texts.insert(language, value.toString());
    }
    return texts;
}

} // namespace

const LocalizationTable &LocalizationTable::builtIn()
{
    // The function-local static is initialised once, even with concurrent first calls, and lives
    // until exit.
    static const LocalizationTable table = assemble(builtInSources());
    return table;
}

LocalizationTable LocalizationTable::assemble(const QList<QJsonObject> &sources)
{
    LocalizationTable table;
    for (const QJsonObject &source : sources) {
        for (auto it = source.begin(); it != source.end(); ++it)
            table.m_entries.insert(it.key(), languageTexts(it.value().toObject()));
    }
    // The steps run before the removal below, so they can still read the fragments they compose
    // from.
    assembleInterfaceTexts(table.m_entries);
    assembleWorkspaceTexts(table.m_entries);
    table.m_entries.removeIf([](const auto &entry) { return entry.key().startsWith(QLatin1Char('@')); });
    return table;
}

std::optional<QString> LocalizationTable::text(const QString &key, AppLanguage language) const
{
    const auto entry = m_entries.constFind(key);
    if (entry == m_entries.constEnd())
        return std::nullopt;
    // A known key without a text in `language` also yields nothing; callers such as
    // Localizer::tableText() supply the English fallback.
    const auto text = entry->constFind(language);
    if (text == entry->constEnd())
        return std::nullopt;
    return *text;
}

} // namespace lumerant
