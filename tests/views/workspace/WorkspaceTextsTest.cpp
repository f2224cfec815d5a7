/*
 * Checks that the built-in localization table has a non-empty text in each of four languages for
 * every key the workspace can show. It also checks that the two reveal-in-folder texts avoid one
 * particular file manager name. Keys come from a fixed list of panel, toolbar and dialog labels
 * and from the keys the view model derives. Derived keys can change with the workflow and the
 * mode. For that reason collect runs after opening every workflow in both free and non-free mode,
 * with the suite turned on, and adds everything to one shared set.
 */
#include "localisation/LocalizationTable.h"
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

class WorkspaceTextsTest : public WorkspaceFixture
{
protected:
    // Adds to the caller's set instead of returning one, so keys from every workflow and mode
    // combination accumulate.
    void collect(QSet<QString> &keys) const
    {
        const WorkspaceViewModel &w = *m_workspace;
        keys.unite({w.workflowDescriptionKey(), w.workflowModeHelpKey(), w.promptComposerTitleKey(),
                    w.promptComposerHintKey(), w.strictTitleKey(), w.strictHelpKey(), w.toolbarTitleKey(),
                    w.inputTitleKey(), w.modeTitleKey(), w.modeValueKey(), w.ratioTitleKey()});
        // Each mode row carries both a title key and a section key, and either may be shown.
        for (const WorkspaceMenuEntry &entry : w.modeMenu())
            keys.unite({entry.titleKey, entry.sectionKey});
        // These menus are lists of maps, so the key is read from the titleKey field; a missing
        // field gives an empty string.
        for (const QVariantList &menu : {w.variationMenu(), w.platformMenu()}) {
            for (const QVariant &entry : menu)
                keys.insert(entry.toMap().value(QStringLiteral("titleKey")).toString());
        }
    }
};

// The texts the workspace shows: its derived keys in every workflow and mode, and the fixed
// labels of its panels, toolbar and dialog.
TEST_F(WorkspaceTextsTest, EveryKeyHasAllFourLanguages)
{
    QSet<QString> keys{
        "aiDataDisclosureTitle", "aiDataDisclosureMessage", "aiDataConsentAccept", "cancel", "freeWorkflowMode",
        "freeProductQueueInputHelp", "generationOptions", "keepIdentity", "referenceHelp", "refFace", "refClothing",
        "refPose", "refBackground", "refFaceHelp", "refClothingHelp", "refPoseHelp", "refBackgroundHelp",
        "variationProfile", "variationProfileHelp", "variationAcceptance", "variationAcceptanceHelp", "commerceSuite",
        "freeProductReferencesIgnored", "promptPreview", "promptPreviewHelp", "promptPreviewEmpty",
        "promptKeyboardNavigationHelp", "generatedSource", "openImage", "showResultFinder", "previousImage",
        "nextImage", "queuePreviewTitle", "selectComparison", "keyboardNavigationHelp", "originalSide",
        "openOriginal", "showOriginalFinder", "comparisonSide", "queueNoGeneratedResults", "previousTask",
        "nextTask", "waiting", "running", "done", "failed", "stop", "stopped", "referenceSide", "addReference", "clearRefs",
        "referenceDrop", "referencePreviewHelp", "removeReference", "chooseOutput", "openOutput", "subfoldersHelp",
        "subfolders", "restore", "count", "concurrency", "selectImages", "addMore"};
    for (const LumerantWorkflow workflow : allCases<LumerantWorkflow>()) {
        for (const bool free : {false, true}) {
            open(workflow);
            // Both flags are set on a freshly opened engine, so every workflow is seen in free and
            // non-free mode with the suite on.
            m_engine->setIsFreeMode(free);
            m_engine->setSuiteMode(true);
            collect(keys);
        }
    }
    // Rows without a section, or menu maps without a titleKey, leave an empty key, which is not a
    // lookup.
    keys.remove(QString());
    const LocalizationTable &table = LocalizationTable::builtIn();
    for (const QString &key : std::as_const(keys)) {
        for (const AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja}) {
            const std::optional<QString> text = table.text(key, language);
            // The message names the key and the language, so a failure points at the exact missing
            // entry.
            EXPECT_TRUE(text && !text->isEmpty()) << key.toStdString() << " in " << rawValue(language).toStdString();
        }
    }
}

TEST_F(WorkspaceTextsTest, RevealTextsNameTheFileManager)
{
    const LocalizationTable &table = LocalizationTable::builtIn();
    for (const QString &key : {QStringLiteral("showResultFinder"), QStringLiteral("showOriginalFinder")}) {
        for (const AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja}) {
            const QString text = table.text(key, language).value_or(QString());
            // Both the Latin and the Chinese forms of the name are rejected, in every language.
            EXPECT_FALSE(text.contains(QStringLiteral("Finder")) || text.contains(QStringLiteral("访达")))
                << key.toStdString() << ": " << text.toStdString();
        }
    }
}

} // namespace
} // namespace lumerant::test
