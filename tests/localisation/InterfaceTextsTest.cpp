// The consent and legal documents as assembled from their shared paragraphs, the store edition of
// the terms, and the substitution of the credit balance.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "localisation/BuiltInTexts.h"
#include "localisation/LocalizationTable.h"
#include "localisation/TextAssembly.h"

using namespace lumerant;

namespace {

using test::text;

// The texts as written, before assembly; the shared paragraphs and sentences exist only here.
const QJsonObject &source()
{
    // The resource is read once, on the first call, and kept for the rest of the run; if it cannot
    // be opened or parsed, the object is empty and every lookup below yields an empty string.
    static const QJsonObject object = [] {
        QFile file(QStringLiteral(":/lumerant/texts/interface.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return object;
}

QString sourceText(const QString &key, AppLanguage language)
{
    // Key, then language, then string: a missing key or language at any level gives an empty
    // QString rather than an error.
    return source().value(key).toObject().value(rawValue(language)).toString();
}

QString recoveryCache(AppLanguage language)
{
    return sourceText(QStringLiteral("@recoveryCacheParagraph"), language);
}

QString serverHistory(AppLanguage language)
{
    return sourceText(QStringLiteral("@serverHistoryParagraph"), language);
}

QStringList paragraphs(const QString &document)
{
    // Paragraphs are separated by a blank line, so a single newline inside a paragraph keeps it
    // whole.
    return document.split(QStringLiteral("\n\n"));
}

// How each language words what the policies are checked for: the server history's 30-day
// retention and the heading of the contact paragraph that closes each policy.
struct PolicyWords
{
    QString thirtyDays;
    QString contactHeading;
};

// Any language not listed falls back to the English wording.
PolicyWords policyWords(AppLanguage language)
{
    switch (language) {
    case AppLanguage::zhHans:
        return {QStringLiteral("30 天"), QStringLiteral("联系我们：")};
    case AppLanguage::ko:
        return {QStringLiteral("30일"), QStringLiteral("문의:")};
    case AppLanguage::ja:
        return {QStringLiteral("30日"), QStringLiteral("お問い合わせ：")};
    default:
        return {QStringLiteral("30 days"), QStringLiteral("Contact:")};
    }
}

class Documents : public testing::TestWithParam<AppLanguage>
{
};

// One instance per supported language, named by its raw value so a failure shows which language
// broke.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, Documents, testing::ValuesIn(AppLanguages::supported()),
                         [](const auto &row) { return rawValue(row.param).toStdString(); });

} // namespace

TEST_P(Documents, SharedFragmentsExistButStayOutOfTheTable)
{
    const AppLanguage language = GetParam();
    const QStringList fragments{QStringLiteral("@recoveryCacheParagraph"), QStringLiteral("@serverHistoryParagraph"),
                                QStringLiteral("@staffCreditSentence"), QStringLiteral("@organizationAccessSentence")};
    for (const QString &fragment : fragments)
        ASSERT_FALSE(sourceText(fragment, language).isEmpty()) << qPrintable(fragment);
    // The recovery cache paragraph stands as a sample: a fragment must be folded into documents
    // and not be reachable as a key of its own.
    EXPECT_FALSE(LocalizationTable::builtIn().contains(QStringLiteral("@recoveryCacheParagraph")));
}

TEST_P(Documents, DisclosureEndsWithRecoveryCacheThenServerHistory)
{
    const AppLanguage language = GetParam();
    const QString disclosure = text(QStringLiteral("aiDataDisclosureMessage"), language);
    // Both shared paragraphs close the disclosure, each after a blank line, the recovery cache
    // first and the server history last.
    const QString ending =
        QStringLiteral("\n\n") + recoveryCache(language) + QStringLiteral("\n\n") + serverHistory(language);
    EXPECT_TRUE(disclosure.endsWith(ending)) << qPrintable(disclosure.right(200));
    // Strictly longer, so the disclosure has a body of its own before the shared ending.
    EXPECT_GT(disclosure.size(), ending.size());
    EXPECT_EQ(disclosure.count(recoveryCache(language)), 1);
    // The retention wording appears once, so only the server history paragraph states it and no
    // other paragraph repeats it.
    EXPECT_EQ(disclosure.count(policyWords(language).thirtyDays), 1);
}

// Every language states the shared paragraphs at the same places of its policies: the server
// history after what is sent for generation and before what stays on this computer, the
// interrupted deliveries last before the contact paragraph that closes the policy.
TEST_P(Documents, PrivacyPoliciesStateTheSharedParagraphsWhereEnglishDoes)
{
    const AppLanguage language = GetParam();
    for (const QString &key : {QStringLiteral("privacyPolicyMessage"), QStringLiteral("privacyPolicyMessageStore")}) {
        SCOPED_TRACE(qPrintable(key));
        // English is the reference layout; the translated policy is then held to the same
        // paragraph positions.
        const QStringList english = paragraphs(text(key, AppLanguage::en));
        const qsizetype place = english.indexOf(serverHistory(AppLanguage::en));
        // Place above zero and place + 1 below the size keep at(place - 1) and at(place + 1) in
        // range.
        ASSERT_GT(place, 0);
        ASSERT_LT(place + 1, english.size());
        EXPECT_TRUE(english.at(place - 1).startsWith(QLatin1String("Generation:")));
        EXPECT_TRUE(english.at(place + 1).startsWith(QLatin1String("On this computer:")));
        const qsizetype deliveries = english.indexOf(recoveryCache(AppLanguage::en));
        // Second to last, because the last paragraph is the contact paragraph checked below.
        EXPECT_EQ(deliveries, english.size() - 2);

        const QString policy = text(key, language);
        const QStringList translated = paragraphs(policy);
        // Equal paragraph counts make the indices compared next refer to the same positions as in
        // English.
        EXPECT_EQ(translated.size(), english.size());
        EXPECT_EQ(translated.indexOf(serverHistory(language)), place);
        EXPECT_EQ(translated.indexOf(recoveryCache(language)), deliveries);
        EXPECT_TRUE(translated.constLast().startsWith(policyWords(language).contactHeading)) << qPrintable(translated.constLast());
        EXPECT_EQ(policy.count(policyWords(language).thirtyDays), 1);
        EXPECT_EQ(policy.count(recoveryCache(language)), 1);
    }
}

TEST_P(Documents, StoreTermsNameOrganisationAccessInsteadOfStaffCredits)
{
    const AppLanguage language = GetParam();
    // Both sentences come from the source, since they exist only there and not in the table.
    const QString staff = sourceText(QStringLiteral("@staffCreditSentence"), language);
    const QString organization = sourceText(QStringLiteral("@organizationAccessSentence"), language);

    const QString storeTerms = text(QStringLiteral("termsOfServiceMessageStore"), language);
    EXPECT_EQ(storeTerms.count(organization), 1);
    EXPECT_FALSE(storeTerms.contains(staff));
    QString expected = sourceText(QStringLiteral("termsOfServiceMessageStore"), language);
    // replace changes expected in place and returns it, so the store terms must equal the source
    // text with each staff sentence swapped for the organisation sentence.
    EXPECT_EQ(storeTerms, expected.replace(staff, organization));

    const QString terms = text(QStringLiteral("termsOfServiceMessage"), language);
    // The ordinary terms pass through assembly unchanged and keep the staff sentence.
    EXPECT_EQ(terms, sourceText(QStringLiteral("termsOfServiceMessage"), language));
    EXPECT_TRUE(terms.contains(staff));
    EXPECT_FALSE(terms.contains(organization));
}

TEST(InterfaceTexts, CreditBalanceSubstitutesItsMarker)
{
    // The balance text carries the marker where the number goes; replacing it with zero checks
    // that the marker is written exactly as the code substitutes it.
    const QString marker = QStringLiteral("%d");
    const QString zero = QStringLiteral("0");
    // After substitution the English text must read exactly like this.
    EXPECT_EQ(text(QStringLiteral("accountQuotaAvailable"), AppLanguage::en).replace(marker, zero),
              QStringLiteral("0 credits available"));
    for (AppLanguage language : AppLanguages::supported()) {
        const QString balance = text(QStringLiteral("accountQuotaAvailable"), language).replace(marker, zero);
        EXPECT_TRUE(balance.contains(zero) && !balance.contains(marker))
            << qPrintable(rawValue(language));
        const QString unavailable = text(QStringLiteral("accountQuotaUnavailable"), language);
        // Replacing on a copy leaves unavailable intact; an equal result means the unavailable
        // text carries no marker that would show unreplaced.
        EXPECT_EQ(QString(unavailable).replace(marker, zero), unavailable);
    }
}

TEST(TextAssembly, JoiningParagraphsLeavesOutAnEmptySide)
{
    EXPECT_EQ(joinParagraphs(QStringLiteral("Body"), QStringLiteral("Tail")), QStringLiteral("Body\n\nTail"));
    // An empty side drops the separator along with it, so no stray blank line is left.
    EXPECT_EQ(joinParagraphs(QString(), QStringLiteral("Tail")), QStringLiteral("Tail"));
    EXPECT_EQ(joinParagraphs(QStringLiteral("Body"), QString()), QStringLiteral("Body"));
    EXPECT_EQ(joinParagraphs(QString(), QString()), QString());

    LanguageTexts entry{{AppLanguage::en, QStringLiteral("Body")}};
    // Only the listed languages are touched: English becomes Body, blank line, Tail; zhHans has
    // neither side and gets no entry; the Korean tail is ignored because Korean is not listed.
    appendParagraph(entry, {{AppLanguage::en, QStringLiteral("Tail")}, {AppLanguage::ko, QStringLiteral("꼬리")}},
                    {AppLanguage::en, AppLanguage::zhHans});
    EXPECT_EQ(entry, (LanguageTexts{{AppLanguage::en, QStringLiteral("Body\n\nTail")}}));
}

// Chinese and Japanese sentences follow each other without a space; English and Korean put one
// between them.
TEST(TextAssembly, ZipPromptJoinsAsEachLanguageJoinsSentencesAndCountsAMissingSideAsEmpty)
{
    const LanguageTexts lead{{AppLanguage::en, QStringLiteral("Lead.")},
                             {AppLanguage::zhHans, QStringLiteral("前文。")},
                             {AppLanguage::ko, QStringLiteral("앞글.")},
                             {AppLanguage::ja, QStringLiteral("前文。")}};
    const LanguageTexts specific{{AppLanguage::en, QStringLiteral("Detail.")},
                                 {AppLanguage::zhHans, QStringLiteral("细节。")},
                                 {AppLanguage::ko, QStringLiteral("세부.")},
                                 {AppLanguage::ja, QStringLiteral("詳細。")}};
    // Each language joins its two sentences as it joins sentences in running text.
    EXPECT_EQ(zipPrompt(lead, specific), (LanguageTexts{{AppLanguage::en, QStringLiteral("Lead. Detail.")},
                                                        {AppLanguage::zhHans, QStringLiteral("前文。细节。")},
                                                        {AppLanguage::ko, QStringLiteral("앞글. 세부.")},
                                                        {AppLanguage::ja, QStringLiteral("前文。詳細。")}}));

    const LanguageTexts leadOnly{{AppLanguage::en, QStringLiteral("Lead.")},
                                 {AppLanguage::zhHans, QStringLiteral("前文。")}};
    const LanguageTexts specificOnly{{AppLanguage::en, QStringLiteral("Detail.")},
                                     {AppLanguage::ko, QStringLiteral("세부.")}};
    // A missing side counts as empty: zhHans keeps its lead alone, Korean keeps the separating
    // space before its detail, and Japanese, absent from both, still gets an entry holding an
    // empty string.
    EXPECT_EQ(zipPrompt(leadOnly, specificOnly), (LanguageTexts{{AppLanguage::en, QStringLiteral("Lead. Detail.")},
                                                                {AppLanguage::zhHans, QStringLiteral("前文。")},
                                                                {AppLanguage::ko, QStringLiteral(" 세부.")},
                                                                {AppLanguage::ja, QString()}}));
}

// A paragraph that names a fragment marks where the fragment goes; a language without the
// fragment loses the marker and its separator, and a text without the marker is left as it is.
TEST(TextAssembly, MarkedParagraphIsReplacedInPlace)
{
    const QString marker = QStringLiteral("@middle");
    LanguageTexts entry{{AppLanguage::en, QStringLiteral("Head\nline\n\n@middle\n\nTail")},
                        {AppLanguage::ko, QStringLiteral("머리\n\n@middle\n\n꼬리")},
                        {AppLanguage::ja, QStringLiteral("本文\n\n@middle です")},
                        {AppLanguage::zhHans, QStringLiteral("正文")}};
    // English gets Middle in place of the marker; Korean has no fragment, so the marker and one
    // separator go; the Japanese marker shares its paragraph with other text and stays; Chinese
    // has no marker, so its fragment goes unused.
    replaceMarkedParagraph(entry, marker,
                           {{AppLanguage::en, QStringLiteral("Middle")},
                            {AppLanguage::ja, QStringLiteral("中段")},
                            {AppLanguage::zhHans, QStringLiteral("中段")}});
    EXPECT_EQ(entry, (LanguageTexts{{AppLanguage::en, QStringLiteral("Head\nline\n\nMiddle\n\nTail")},
                                    {AppLanguage::ko, QStringLiteral("머리\n\n꼬리")},
                                    {AppLanguage::ja, QStringLiteral("本文\n\n@middle です")},
                                    {AppLanguage::zhHans, QStringLiteral("正文")}}));
}

TEST(TextAssembly, StoreTermsReplaceEverySentenceAndSkipALanguageWithoutOne)
{
    // The staff sentence appears twice in English to show each occurrence is replaced; Japanese
    // has no staff sentence, so its terms are left as they are.
    QHash<QString, LanguageTexts> entries{
        {QStringLiteral("termsOfServiceMessageStore"),
         {{AppLanguage::en, QStringLiteral("A. Staff rule. B. Staff rule.")},
          {AppLanguage::ja, QStringLiteral("規約。")}}},
        {QStringLiteral("@staffCreditSentence"), {{AppLanguage::en, QStringLiteral("Staff rule.")}}},
        {QStringLiteral("@organizationAccessSentence"),
         {{AppLanguage::en, QStringLiteral("Org rule.")}, {AppLanguage::ja, QStringLiteral("法人。")}}},
    };
    assembleInterfaceTexts(entries);
    EXPECT_EQ(entries.value(QStringLiteral("termsOfServiceMessageStore")),
              (LanguageTexts{{AppLanguage::en, QStringLiteral("A. Org rule. B. Org rule.")},
                             {AppLanguage::ja, QStringLiteral("規約。")}}));

    // Without the store terms in the input, assembly must not create them from the fragments
    // alone.
    entries.remove(QStringLiteral("termsOfServiceMessageStore"));
    assembleInterfaceTexts(entries);
    EXPECT_FALSE(entries.contains(QStringLiteral("termsOfServiceMessageStore")));
    // Nor do the shared paragraphs bring in documents the table does not have.
    EXPECT_FALSE(entries.contains(QStringLiteral("aiDataDisclosureMessage")));
    EXPECT_FALSE(entries.contains(QStringLiteral("privacyPolicyMessage")));
}
