/*
 * Assembles generation prompts and per-output workflow instructions from localized text blocks
 * kept in a JSON resource. The resource maps each key to an object of language codes; texts()
 * parses it on first use and keeps the table for the rest of the process. build() joins an
 * opening, the user's request and a series of lock and reference blocks, one per line.
 * workflowInstructions() adds the shot, variant and reference blocks for one output, or nothing
 * for prompt-only work.
 */
#include "engine/PromptBuilder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumerant {

namespace {

using Texts = QHash<QString, QHash<AppLanguage, QString>>;

Texts loadTexts()
{
    QFile file(QStringLiteral(":/lumerant/engine/texts/prompts.json"));
    // Only a missing resource stops the program. Text that does not parse to an object gives an
    // empty table, so every lookup then yields an empty string.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The prompt texts are missing from the binary");
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Texts texts;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject languages = it.value().toObject();
        // Only these four languages are stored. A language absent from a key's object is stored as
        // an empty string.
        for (const AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja})
            texts[it.key()][language] = languages.value(rawValue(language)).toString();
    }
    return texts;
}

AppLanguage textLanguage(AppLanguage language)
{
    // The system language has no texts of its own and reads the English ones.
    return language == AppLanguage::system ? AppLanguage::en : language;
}

void append(QString &prompt, const QString &block)
{
    // Every block, the first included, is preceded by a newline. Instructions therefore start with
    // a newline, because they begin empty.
    prompt += u'\n';
    prompt += block;
}

} // namespace

const Texts &PromptBuilder::texts()
{
    static const Texts texts = loadTexts();
    return texts;
}

QString PromptBuilder::text(const QString &key, AppLanguage language)
{
    return texts().value(key).value(textLanguage(language));
}

QString PromptBuilder::build(const QString &user, const Options &options)
{
    const AppLanguage language = options.language;
    const auto t = [language](const char *key) { return text(QString::fromLatin1(key), language); };
    const QString modeName = text(QStringLiteral("mode.") + rawValue(options.mode), language);
    const QString request = user.trimmed();

    QString prompt;
    // Prompt-only work takes precedence over face swap, which takes precedence over the product
    // opening.
    if (options.promptOnly) {
        if (options.mode == GenerationMode::free)
            prompt = t("opening.promptOnlyFree");
        else if (options.mode == GenerationMode::anime)
            prompt = t("opening.promptOnlyAnime");
        else
            prompt = t("opening.promptOnlyMode").arg(modeName);
    } else if (options.workflow == LumerantWorkflow::faceSwap) {
        prompt = options.maintainReference ? t("opening.faceSwapReference") : t("opening.faceSwapKeyword");
    } else {
        prompt = t("opening.product").arg(modeName);
    }
    // A request that is blank after trimming adds no block.
    if (!request.isEmpty())
        append(prompt, (options.promptOnly ? t("label.promptOnly") : t("label.request")) + QStringLiteral(": ") + request);
    if (options.mode == GenerationMode::lingerie)
        append(prompt, t("lock.lingerie"));
    if (options.strict && !options.promptOnly)
        append(prompt, t("lock.product"));
    // The reference blocks appear only when the reference is kept. The face text is off, new or
    // replace, depending on the face flag and on prompt-only.
    if (options.maintainReference) {
        if (options.promptOnly)
            append(prompt, t("role.promptOnly"));
        else
            append(prompt, options.workflow == LumerantWorkflow::faceSwap ? t("role.faceSwap") : t("role.product"));
        if (!options.face)
            append(prompt, t("reference.faceOff"));
        else
            append(prompt, options.promptOnly ? t("reference.faceNew") : t("reference.faceReplace"));
        if (options.clothing)
            append(prompt, t("reference.clothingOn"));
        else
            append(prompt, options.promptOnly ? t("reference.clothingOffNew") : t("reference.clothingOffKeep"));
        if (options.pose)
            append(prompt, t("reference.poseOn"));
        else if (options.promptOnly || options.workflow == LumerantWorkflow::productModel)
            append(prompt, t("reference.poseOffNew"));
        else
            append(prompt, t("reference.poseOffKeep"));
        append(prompt, options.background ? t("reference.backgroundOn") : t("reference.backgroundOff"));
    }
    // The composition lock always closes the prompt.
    append(prompt, t("lock.composition"));
    return prompt;
}

QString PromptBuilder::workflowInstructions(const WorkflowOptions &options)
{
    // Prompt-only work gets no instructions: an empty string.
    if (options.promptOnly || options.workflow == LumerantWorkflow::promptOnly)
        return {};
    const AppLanguage language = options.language;
    const auto t = [language](const char *key) { return text(QString::fromLatin1(key), language); };

    QString instructions;
    if (options.workflow == LumerantWorkflow::faceSwap) {
        append(instructions, options.hasReferences ? t("workflow.faceSwapReference") : t("workflow.faceSwapKeyword"));
        if (options.automaticAnchor)
            append(instructions, t("workflow.faceAnchor"));
        return instructions;
    }

    // Outputs count from 1; indexes below that (and far beyond the int range) still land on a row.
    const qint64 item = std::max<qint64>(options.outputIndex - 1, 0) % variantCount;
    // With no profile the automatic one is used. The row picks the pose and expression keys, and
    // is shown from 1 as the variant number.
    const int row = VariationProfiles::variantIndex(options.variationProfile.value_or(ProductModelVariationProfile::automatic),
                                                  static_cast<int>(item), variantCount);
    if (options.suiteShot)
        append(instructions, text(QStringLiteral("shot.") + rawValue(*options.suiteShot), language));
    append(instructions, t("workflow.variant")
                             .arg(QString::number(row + 1),
                                  text(QStringLiteral("variant.pose.%1").arg(row), language),
                                  text(QStringLiteral("variant.expression.%1").arg(row), language)));
    // Without references the model-replacement block is added before the product block.
    if (!options.hasReferences)
        append(instructions, t("workflow.modelReplacement"));
    append(instructions, options.hasReferences ? t("workflow.productReference") : t("workflow.productNoReference"));
    if (options.automaticAnchor)
        append(instructions, t("workflow.batchAnchor"));
    return instructions;
}

} // namespace lumerant
