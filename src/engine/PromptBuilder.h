#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "model/AppLanguage.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// Writes the prompt of every generation and edit request from the job's text and settings. The
// texts live in texts/prompts.json (key → the four languages), apart from the interface table:
// they are sent to the backend, never shown. `system` and `en` both write English.
class PromptBuilder
{
public:
    struct Options
    {
        GenerationMode mode = GenerationMode::model;
        bool strict = false;
        bool maintainReference = false;
        bool face = false;
        bool clothing = false;
        bool pose = false;
        bool background = false;
        bool promptOnly = false;
        LumerantWorkflow workflow = LumerantWorkflow::promptOnly;
        AppLanguage language = AppLanguage::en;
    };

    struct WorkflowOptions
    {
        qint64 outputIndex = 0;
        std::optional<SuiteShot> suiteShot;
        bool hasReferences = false;
        bool promptOnly = false;
        LumerantWorkflow workflow = LumerantWorkflow::promptOnly;
        bool automaticAnchor = false;
        AppLanguage language = AppLanguage::en;
        std::optional<ProductModelVariationProfile> variationProfile;
    };

    static constexpr int variantCount = 10;

    // The base prompt: blocks joined by newlines, nothing trimmed at the end.
    static QString build(const QString &user, const Options &options);
    // Empty, or blocks each beginning with a newline, to be appended to build()'s text as it is.
    static QString workflowInstructions(const WorkflowOptions &options);

    // The text table: key → language → text (the four text languages).
    static const QHash<QString, QHash<AppLanguage, QString>> &texts();
    static QString text(const QString &key, AppLanguage language);
};

} // namespace lumerant
