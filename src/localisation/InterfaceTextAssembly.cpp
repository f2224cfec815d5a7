#include "localisation/LocalizationTable.h"
#include "localisation/TextAssembly.h"

namespace lumerant {
namespace {

const QString disclosureKey = QStringLiteral("aiDataDisclosureMessage");
const QString privacyKeys[] = {QStringLiteral("privacyPolicyMessage"), QStringLiteral("privacyPolicyMessageStore")};
const QString storeTermsKey = QStringLiteral("termsOfServiceMessageStore");

// Appends to the document only when the table has it, so that appending never adds a key.
void appendTo(QHash<QString, LanguageTexts> &entries, const QString &key, const LanguageTexts &paragraph,
              const QList<AppLanguage> &languages = AppLanguages::supported())
{
    const auto document = entries.find(key);
    if (document != entries.end())
        appendParagraph(*document, paragraph, languages);
}

// The documents share two paragraphs, kept once as fragments so every document states them in
// the same words.
void appendSharedParagraphs(QHash<QString, LanguageTexts> &entries)
{
    const LanguageTexts recoveryCache = entries.value(QStringLiteral("@recoveryCacheParagraph"));
    const LanguageTexts serverHistory = entries.value(QStringLiteral("@serverHistoryParagraph"));

    appendTo(entries, disclosureKey, recoveryCache);
    for (const QString &key : privacyKeys)
        appendTo(entries, key, recoveryCache);

    // The English policies describe the server history in their own body already.
    for (const QString &key : privacyKeys)
        appendTo(entries, key, serverHistory, {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::ja});
    appendTo(entries, disclosureKey, serverHistory);
}

// The store edition's terms differ from the direct edition's in one sentence: staff credits become
// organisation access, which cannot be bought through the store.
void deriveStoreTerms(QHash<QString, LanguageTexts> &entries)
{
    const auto terms = entries.find(storeTermsKey);
    if (terms == entries.end())
        return;
    const LanguageTexts staffSentence = entries.value(QStringLiteral("@staffCreditSentence"));
    const LanguageTexts organizationSentence = entries.value(QStringLiteral("@organizationAccessSentence"));
    for (auto text = terms->begin(); text != terms->end(); ++text) {
        const QString staff = staffSentence.value(text.key());
        // Replacing an empty text would insert the sentence between every character.
        if (!staff.isEmpty())
            text->replace(staff, organizationSentence.value(text.key()));
    }
}

} // namespace

// Application, sign-in, credits, settings, consent and legal texts.
void assembleInterfaceTexts(QHash<QString, LanguageTexts> &entries)
{
    appendSharedParagraphs(entries);
    deriveStoreTerms(entries);
}

} // namespace lumerant
