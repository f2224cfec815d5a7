/*
 * Adapts a BatchViewModel to the ComposerEngine interface. Every read-out is fetched from the view
 * model when it is asked for, and every action is passed straight on. The view model's changed
 * signal is relayed unchanged. Its preview batch ID and selected source path are cached, so
 * resultTargetChanged fires only when one of them really differs from the value last seen, not on
 * every assignment the view model reports.
 */
#include "views/workspace/BatchComposerEngine.h"

#include "engine/BatchViewModel.h"

namespace lumerant {

// The cached pair starts from the engine's current values. A later notification that re-assigns
// those same values therefore emits nothing.
BatchComposerEngine::BatchComposerEngine(BatchViewModel &engine, QObject *parent)
    : ComposerEngine(parent)
    , m_engine(engine)
    , m_previewBatchID(engine.currentPreviewBatchID())
    , m_selectedSourcePath(engine.selectedSourcePath())
{
    // Relayed signal-to-signal: the composer treats any engine change as a possible change to
    // every read-out, so this class does not check which value moved.
    connect(&engine, &BatchViewModel::changed, this, &ComposerEngine::changed);
    // The batch signal and the path signal both go to one check, because the result target is the
    // pair. A change in either one alone is enough to emit.
    connect(&engine, &BatchViewModel::currentPreviewBatchIDChanged, this, &BatchComposerEngine::checkResultTarget);
    connect(&engine, &BatchViewModel::selectedSourcePathChanged, this, &BatchComposerEngine::checkResultTarget);
}

void BatchComposerEngine::checkResultTarget()
{
    // Example: the cache holds batch A and path /x, and the engine re-assigns A while the path
    // stays /x. Both comparisons match, so nothing is emitted.
    if (m_previewBatchID == m_engine.currentPreviewBatchID() && m_selectedSourcePath == m_engine.selectedSourcePath())
        return;
    // Both values are refreshed together, even when only one moved, so the next comparison starts
    // from the engine's present pair.
    m_previewBatchID = m_engine.currentPreviewBatchID();
    m_selectedSourcePath = m_engine.selectedSourcePath();
    Q_EMIT resultTargetChanged();
}

LumerantWorkflow BatchComposerEngine::workflow() const { return m_engine.workflow(); }
QString BatchComposerEngine::prompt() const { return m_engine.prompt(); }
GenerationMode BatchComposerEngine::mode() const { return m_engine.mode(); }
bool BatchComposerEngine::isFreeMode() const { return m_engine.isFreeMode(); }
bool BatchComposerEngine::isRunning() const { return m_engine.isRunning(); }
bool BatchComposerEngine::isPaused() const { return m_engine.isPaused(); }
bool BatchComposerEngine::hasUsableInput() const { return m_engine.hasUsableInput(); }
QString BatchComposerEngine::missingInputMessage() const { return m_engine.missingInputMessage(); }
// Derived on each call from whether the engine's image list is empty; no count is cached here.
bool BatchComposerEngine::hasSourceImages() const { return !m_engine.images().isEmpty(); }
bool BatchComposerEngine::showsConsentDisclosure() const { return m_engine.showAIDataDisclosure(); }
QString BatchComposerEngine::promptGenerateTitleKey() const { return m_engine.promptGenerateTitleKey(); }
qint64 BatchComposerEngine::estimatedOutputCount() const { return m_engine.estimatedOutputCount(); }
qint64 BatchComposerEngine::estimatedCreditUnits() const { return m_engine.estimatedCreditUnits(); }
int BatchComposerEngine::running() const { return m_engine.running(); }
int BatchComposerEngine::previewTotal() const { return m_engine.previewTotal(); }
int BatchComposerEngine::previewCompleted() const { return m_engine.previewCompleted(); }
int BatchComposerEngine::previewRunning() const { return m_engine.previewRunning(); }
int BatchComposerEngine::previewFailed() const { return m_engine.previewFailed(); }
int BatchComposerEngine::previewWaiting() const { return m_engine.previewWaiting(); }
std::optional<QUuid> BatchComposerEngine::currentPreviewBatchID() const { return m_engine.currentPreviewBatchID(); }
QList<QUrl> BatchComposerEngine::referenceImages() const { return m_engine.referenceImages(); }
std::optional<QUrl> BatchComposerEngine::selectedReferenceURL() const { return m_engine.selectedReferenceURL(); }

void BatchComposerEngine::setPrompt(const QString &prompt) { m_engine.setPrompt(prompt); }
void BatchComposerEngine::setMode(GenerationMode mode) { m_engine.setMode(mode); }
// The interface's setPaused maps onto the view model's setIsPaused.
void BatchComposerEngine::setPaused(bool paused) { m_engine.setIsPaused(paused); }
void BatchComposerEngine::start() { m_engine.start(); }
void BatchComposerEngine::stop() { m_engine.stop(); }
void BatchComposerEngine::retryFailed() { m_engine.retryFailed(); }
void BatchComposerEngine::selectReference(const QUrl &url) { m_engine.selectReference(url); }
void BatchComposerEngine::removeReference(const QUrl &url) { m_engine.removeReference(url); }

} // namespace lumerant
