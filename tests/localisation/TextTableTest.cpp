// Whole-table properties: the key set, completeness and the placeholders of every language.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "localisation/LocalizationTable.h"

using namespace lumerant;

namespace {

QSet<QString> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QSet<QString> lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString trimmed = QString::fromUtf8(line).trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            lines.insert(trimmed);
    }
    return lines;
}

// Every key list of the data folder (keys-*.txt) together.
QSet<QString> expectedKeys()
{
    QSet<QString> keys;
    const QDir data(QStringLiteral(LUMERANT_TEST_DATA_DIR));
    for (const QString &name : data.entryList({QStringLiteral("keys-*.txt")}, QDir::Files))
        keys.unite(readLines(data.filePath(name)));
    return keys;
}

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%[12d]"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

const LocalizationTable &table()
{
    return LocalizationTable::shared();
}

} // namespace

TEST(TextTable, HoldsExactlyTheListedKeys)
{
    const QSet<QString> expected = expectedKeys();
    const QStringList actualList = table().keys();
    const QSet<QString> actual(actualList.begin(), actualList.end());
    // The table of the two text documents holds 559 keys; areas add their own files beside it.
    const QString data = QStringLiteral(LUMERANT_TEST_DATA_DIR);
    EXPECT_EQ(readLines(data + QStringLiteral("/keys-interface.txt"))
                  .unite(readLines(data + QStringLiteral("/keys-workspace.txt")))
                  .size(),
              559);
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(QStringList(QSet(expected).subtract(actual).values()), QStringList()) << "missing keys";
    EXPECT_EQ(QStringList(QSet(actual).subtract(expected).values()), QStringList()) << "unlisted keys";
}

TEST(TextTable, EveryKeyHasANonEmptyTextInEveryLanguage)
{
    for (const QString &key : table().keys()) {
        for (AppLanguage language : AppLanguages::supported()) {
            const auto text = table().text(key, language);
            EXPECT_TRUE(text && !text->trimmed().isEmpty())
                << qPrintable(key) << " " << qPrintable(rawValue(language));
        }
        EXPECT_FALSE(table().text(key, AppLanguage::system)) << qPrintable(key);
    }
}

TEST(TextTable, EveryLanguageCarriesTheEnglishPlaceholders)
{
    for (const QString &key : table().keys()) {
        const QSet<QString> english = placeholders(table().text(key, AppLanguage::en).value_or(QString()));
        for (AppLanguage language : AppLanguages::supported())
            EXPECT_EQ(placeholders(table().text(key, language).value_or(QString())), english)
                << qPrintable(key) << " " << qPrintable(rawValue(language));
    }
}

// A translated text equal to its English text is almost always a forgotten translation; names
// and symbols that read the same in every language are listed in data/same-as-english.txt.
TEST(TextTable, TranslationsDifferFromEnglishExceptNamesAndSymbols)
{
    const QSet<QString> allowed = readLines(QStringLiteral(LUMERANT_TEST_DATA_DIR "/same-as-english.txt"));
    for (const QString &key : table().keys()) {
        if (allowed.contains(key))
            continue;
        const QString english = table().text(key, AppLanguage::en).value_or(QString());
        for (AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::ja})
            EXPECT_NE(table().text(key, language).value_or(QString()), english)
                << qPrintable(key) << " " << qPrintable(rawValue(language));
    }
}
