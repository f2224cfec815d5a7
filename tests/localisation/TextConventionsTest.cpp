// Conventions every finished text of the table keeps: the spacing of full-width punctuation and
// no fragment marker left over from assembly.
#include <algorithm>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "localisation/LocalizationTable.h"

using namespace lumerant;

namespace {

const LocalizationTable &table()
{
    return LocalizationTable::shared();
}

QString text(const QString &key, AppLanguage language)
{
    return table().text(key, language).value_or(QString());
}

} // namespace

// Chinese and Japanese full-width punctuation carries its own spacing; a half-width space after
// it (as when two sentences are joined with one) shows as a gap.
TEST(TextConventions, FullWidthPunctuationIsNotFollowedByASpace)
{
    const QRegularExpression spaced(QStringLiteral("[。，、；：！？）」』] "));
    for (const QString &key : table().keys()) {
        for (AppLanguage language : {AppLanguage::zhHans, AppLanguage::ja}) {
            const QString translated = text(key, language);
            const auto match = spaced.match(translated);
            const qsizetype from = std::max<qsizetype>(match.capturedStart() - 20, 0);
            EXPECT_FALSE(match.hasMatch())
                << qPrintable(key) << " " << qPrintable(rawValue(language)) << ": " << qPrintable(translated.mid(from, 40));
        }
    }
}

// Assembly replaces every paragraph that names a fragment; one left over would show the key.
TEST(TextConventions, NoFragmentMarkerIsLeftInAText)
{
    const QRegularExpression marker(QStringLiteral(R"((^|\n)@\w)"));
    for (const QString &key : table().keys()) {
        for (AppLanguage language : AppLanguages::supported()) {
            EXPECT_FALSE(marker.match(text(key, language)).hasMatch())
                << qPrintable(key) << " " << qPrintable(rawValue(language));
        }
    }
}
