#include "localisation/LocalizationTable.h"
#include "localisation/TextAssembly.h"

namespace lumerant {
namespace {

const QString disclosureKey = QStringLiteral("aiDataDisclosureMessage");
const QString privacyKeys[] = {QStringLiteral("privacyPolicyMessage"), QStringLiteral("privacyPolicyMessageStore")};
const QString storeTermsKey = QStringLiteral("termsOfServiceMessageStore");
const QString serverHistoryKey = QStringLiteral("@serverHistoryParagraph");
const QString recoveryCacheKey = QStringLiteral("@recoveryCacheParagraph");

// Appends to the document only when the table has it, so that appending never adds a key.
void appendTo(QHash<QString, LanguageTexts> &entries, const QString &key, const LanguageTexts &paragraph)
{
    const auto document = entries.find(key);
    if (document != entries.end())
        appendParagraph(*document, paragraph);
}

// The documents share two paragraphs, kept once as fragments so every document states them in
// the same words. The disclosure ends with both; the privacy policies mark with each fragment's
// key where it belongs (the recovery cache before the closing contact paragraph), so that every
// language states it at the same place.
void placeSharedParagraphs(QHash<QString, LanguageTexts> &entries)
{
    const LanguageTexts recoveryCache = entries.value(recoveryCacheKey);
    const LanguageTexts serverHistory = entries.value(serverHistoryKey);

    appendTo(entries, disclosureKey, recoveryCache);
    appendTo(entries, disclosureKey, serverHistory);
    for (const QString &key : privacyKeys) {
        const auto policy = entries.find(key);
        if (policy == entries.end())
            continue;
        replaceMarkedParagraph(*policy, serverHistoryKey, serverHistory);
        replaceMarkedParagraph(*policy, recoveryCacheKey, recoveryCache);
    }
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
    placeSharedParagraphs(entries);
    deriveStoreTerms(entries);
}

} // namespace lumerant
