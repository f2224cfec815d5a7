// Every finished text of the table keeps the conventions of every text the user reads
// (tests/support/texts/TextConventions.h); the texts written in code are held to the same rules
// where they are tested.
#include <gtest/gtest.h>

#include "localisation/LocalizationTable.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;

namespace {

QList<test::ShownText> tableTexts()
{
    const LocalizationTable &table = LocalizationTable::builtIn();
    QList<test::ShownText> texts;
    for (const QString &key : table.keys()) {
        texts.append(test::shownInEveryLanguage(
            key, [&](AppLanguage language) { return table.text(key, language).value_or(QString()); }));
    }
    return texts;
}

} // namespace

TEST(TextConventions, EveryTextOfTheTableKeepsThem)
{
    for (const test::ShownText &text : tableTexts()) {
        const QStringList breaches = test::conventionBreaches(text);
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

// The table names every concept the rules know, so that each rule is seen to hold somewhere.
TEST(TextConventions, TheTableNamesEveryConcept)
{
    EXPECT_EQ(test::conceptsNamedByNone(tableTexts()), QStringList());
}
