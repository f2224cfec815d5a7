/*
 * Declares the batch workflow's ComposerEngine: a final QObject that keeps a reference to a
 * BatchViewModel and overrides every read-out and action of the interface. A private check and two
 * optional fields remember the last preview batch and selected source path, so the result-target
 * signal is raised only on a real change. Everything else carries no state of its own.
 */
#pragma once

#include "views/workspace/ComposerEngine.h"

namespace lumerant {

class BatchViewModel;

// The composer's view of a BatchViewModel, which must outlive it.
class BatchComposerEngine final : public ComposerEngine
{
    Q_OBJECT

public:
    // `parent` governs only this adapter's QObject lifetime. The view model is held by reference
    // and is never owned or deleted here.
    explicit BatchComposerEngine(BatchViewModel &engine, QObject *parent = nullptr);

    LumerantWorkflow workflow() const override;
    QString prompt() const override;
    GenerationMode mode() const override;
    bool isFreeMode() const override;
    bool isRunning() const override;
    bool isPaused() const override;
    bool hasUsableInput() const override;
    QString missingInputMessage() const override;
    bool hasSourceImages() const override;
    bool showsConsentDisclosure() const override;
    QString promptGenerateTitleKey() const override;
    qint64 estimatedOutputCount() const override;
    qint64 estimatedCreditUnits() const override;
    int running() const override;
    int previewTotal() const override;
    int previewCompleted() const override;
    int previewRunning() const override;
    int previewFailed() const override;
    int previewWaiting() const override;
    std::optional<QUuid> currentPreviewBatchID() const override;
    QList<QUrl> referenceImages() const override;
    std::optional<QUrl> selectedReferenceURL() const override;

    void setPrompt(const QString &prompt) override;
    void setMode(GenerationMode mode) override;
    void setPaused(bool paused) override;
    void start() override;
    void stop() override;
    void retryFailed() override;
    void selectReference(const QUrl &url) override;
    void removeReference(const QUrl &url) override;

private:
    // Slot for both the preview-batch and selected-source signals. It compares the engine's pair
    // against the cached pair and emits at most once per call.
    void checkResultTarget();

    BatchViewModel &m_engine;
    // The engine tells of every assignment, equal or not; only a real change moves the viewer.
    std::optional<QUuid> m_previewBatchID;
    // An empty optional is a value in its own right: going from no path to a path, or back, counts
    // as a change and emits.
    std::optional<QString> m_selectedSourcePath;
};

} // namespace lumerant
