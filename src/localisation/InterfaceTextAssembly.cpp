#include "localisation/LocalizationTable.h"
#include "localisation/TextAssembly.h"

namespace lumerant {
namespace {

const QString disclosureKey = QStringLiteral("aiDataDisclosureMessage");
const QString privacyKeys[] = {QStringLiteral("privacyPolicyMessage"), QStringLiteral("privacyPolicyMessageStore")};
const QString storeTermsKey = QStringLiteral("termsOfServiceMessageStore");

// The documents share two paragraphs, kept once as fragments so every document states them in
// the same words.
void appendSharedParagraphs(QHash<QString, LanguageTexts> &entries)
{
    const LanguageTexts recoveryCache = entries.value(QStringLiteral("@recoveryCacheParagraph"));
    const LanguageTexts serverHistory = entries.value(QStringLiteral("@serverHistoryParagraph"));

    appendParagraph(entries[disclosureKey], recoveryCache);
    for (const QString &key : privacyKeys)
        appendParagraph(entries[key], recoveryCache);

    // The English policies describe the server history in their own body already.
    for (const QString &key : privacyKeys)
        appendParagraph(entries[key], serverHistory, {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::ja});
    appendParagraph(entries[disclosureKey], serverHistory);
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
