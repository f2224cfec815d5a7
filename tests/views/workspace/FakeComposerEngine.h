/*
 * Stands in for ComposerEngine so tests can drive a PromptComposerModel without a real generation
 * engine. Each getter returns a public field that the test writes directly, and the test then
 * calls touch() so listeners re-read. The setters the model uses to edit (setPrompt, setMode,
 * selectReference) store their value, append a call name to m_calls and emit changed. The run
 * controls and removeReference only append to m_calls. Tests compare m_calls with an expected list
 * to check which engine operations the model made and in what order.
 */
#pragma once

#include <QStringList>

#include "views/workspace/ComposerEngine.h"

namespace lumerant::test {

// An engine whose state tests set directly (then call touch() to publish it); every operation is
// logged as one line and changes nothing else, so a call that should not happen shows in the log.
class FakeComposerEngine : public ComposerEngine
{
public:
    explicit FakeComposerEngine(LumerantWorkflow workflow = LumerantWorkflow::promptOnly)
        : m_workflow(workflow)
    {
    }

    LumerantWorkflow workflow() const override { return m_workflow; }
    QString prompt() const override { return m_prompt; }
    GenerationMode mode() const override { return m_mode; }
    bool isFreeMode() const override { return m_freeMode; }
    bool isRunning() const override { return m_running; }
    bool isPaused() const override { return m_paused; }
    // trimmed() drops Unicode spaces as well as ASCII ones, so a prompt of only ideographic and
    // no-break spaces counts as no input here.
    bool hasUsableInput() const override { return !m_prompt.trimmed().isEmpty(); }
    QString missingInputMessage() const override { return QStringLiteral("needs a prompt"); }
    bool hasSourceImages() const override { return m_hasImages; }
    bool showsConsentDisclosure() const override { return m_consent; }
    QString promptGenerateTitleKey() const override { return m_titleKey; }
    qint64 estimatedOutputCount() const override { return m_outputs; }
    qint64 estimatedCreditUnits() const override { return m_credits; }
    int running() const override { return m_runningJobs; }
    int previewTotal() const override { return m_total; }
    int previewCompleted() const override { return m_done; }
    int previewRunning() const override { return m_previewRunning; }
    int previewFailed() const override { return m_failed; }
    int previewWaiting() const override { return m_waiting; }
    std::optional<QUuid> currentPreviewBatchID() const override { return m_batch; }
    QList<QUrl> referenceImages() const override { return m_references; }
    std::optional<QUrl> selectedReferenceURL() const override
    {
        // A stored selection that is no longer among the references is ignored.
        if (m_references.contains(m_selectedReference))
            return m_selectedReference;
        // The fallback is the first reference. For example, references a and b with nothing
        // selected give a, and an empty list gives nullopt.
        return m_references.isEmpty() ? std::nullopt : std::optional<QUrl>(m_references.first());
    }

    void setPrompt(const QString &prompt) override
    {
        m_prompt = prompt;
        m_calls.append(QStringLiteral("prompt"));
        touch();
    }
    void setMode(GenerationMode mode) override
    {
        m_mode = mode;
        m_calls.append(QStringLiteral("mode"));
        touch();
    }
    // m_paused stays unchanged, so a test that needs the paused state sets the field itself.
    void setPaused(bool paused) override { m_calls.append(paused ? QStringLiteral("pause") : QStringLiteral("resume")); }
    void start() override { m_calls.append(QStringLiteral("start")); }
    void stop() override { m_calls.append(QStringLiteral("stop")); }
    void retryFailed() override { m_calls.append(QStringLiteral("retry")); }
    void selectReference(const QUrl &url) override
    {
        m_calls.append(QStringLiteral("select ") + url.toLocalFile());
        m_selectedReference = url;
        touch();
    }
    void removeReference(const QUrl &url) override { m_calls.append(QStringLiteral("remove ") + url.toLocalFile()); }

    // Emits without logging, so publishing state a test wrote by hand never shows up in m_calls.
    void touch() { Q_EMIT changed(); }

    LumerantWorkflow m_workflow;
    QString m_prompt;
    GenerationMode m_mode = GenerationMode::anime;
    bool m_freeMode = false;
    bool m_running = false;
    bool m_paused = false;
    bool m_hasImages = false;
    bool m_consent = false;
    QString m_titleKey = QStringLiteral("promptGenerateFirst");
    qint64 m_outputs = 0;
    qint64 m_credits = 0;
    int m_runningJobs = 0;
    int m_total = 0;
    int m_done = 0;
    int m_previewRunning = 0;
    int m_failed = 0;
    int m_waiting = 0;
    std::optional<QUuid> m_batch;
    QList<QUrl> m_references;
    QUrl m_selectedReference;
    // Each logged line is one engine operation, in call order; tests clear it to watch only later
    // calls.
    QStringList m_calls;
};

} // namespace lumerant::test
