/*
 * Backs the QML prompt composer. Each property getter computes its value on demand from the
 * engine, workspace state, localizer, library and concurrency setting, mostly through
 * PromptComposerRules and PromptSuggestions. Change signals from those collaborators all funnel
 * into m_notifier.notify(). The recent-prompt and preset menu lists are cached and rebuilt only
 * when the library reports a change. Actions check the engine's state before forwarding, and
 * generate presses pass through takePress so that a double click starts only one run.
 */
#include "views/workspace/PromptComposerModel.h"

#include <QGuiApplication>
#include <QStyleHints>

#include "base/RawValueEnum.h"
#include "library/LibraryStore.h"
#include "localisation/Localizer.h"
#include "service/GenerationConcurrencySettings.h"
#include "views/workspace/ComposerEngine.h"
#include "views/workspace/WorkspaceViewState.h"

namespace lumerant {

using Rules = PromptComposerRules;

PromptComposerModel::PromptComposerModel(ComposerEngine &engine, WorkspaceViewState &state, Localizer &localizer,
                                         LibraryStore &library, GenerationConcurrencySettings &concurrency, Clock &clock,
                                         QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_state(state)
    , m_localizer(localizer)
    , m_library(library)
    , m_concurrency(concurrency)
    , m_clock(clock)
{
    // The two caches are filled before any connection exists, so QML's first reads find the menus
    // populated. The notify() calls made by these fills come before the remember() call at the
    // end.
    historyChanged();
    presetsChanged();
    connect(&engine, &ComposerEngine::changed, this, [this] { m_notifier.notify(); });
    // The result-target change bypasses the notifier and goes straight to the workspace state's
    // own signal.
    connect(&engine, &ComposerEngine::resultTargetChanged, &state, &WorkspaceViewState::resultTargetChanged);
    connect(&state, &WorkspaceViewState::promptEditorFocusedChanged, this, [this] { m_notifier.notify(); });
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    connect(&library, &LibraryStore::historyChanged, this, &PromptComposerModel::historyChanged);
    connect(&library, &LibraryStore::presetsChanged, this, &PromptComposerModel::presetsChanged);
    connect(&concurrency, &GenerationConcurrencySettings::valueChanged, this, [this] { m_notifier.notify(); });
    connect(&concurrency, &GenerationConcurrencySettings::activeSessionsChanged, this, [this] { m_notifier.notify(); });
    // Called last, after the initial fills and all connections are in place.
    m_notifier.remember();
}

LumerantWorkflow PromptComposerModel::workflow() const
{
    return m_engine.workflow();
}

namespace {

// Produces one title per text, in the same order and count. Index i of a menu therefore maps back
// to index i of its source list in useRecentPrompt and usePreset.
QStringList menuTitles(const QStringList &texts, int cutLength)
{
    QStringList titles;
    titles.reserve(texts.size());
    for (const QString &text : texts)
        titles.append(PromptSuggestions::menuTitle(text, cutLength));
    return titles;
}

} // namespace

void PromptComposerModel::historyChanged()
{
    // Recent prompts are filtered for this page's workflow. The titles are built from that exact
    // list, so menu indices line up with m_recentPrompts.
    m_recentPrompts = PromptSuggestions::recentPrompts(m_library.history(), workflow());
    m_recentPromptTitles = menuTitles(m_recentPrompts, PromptSuggestions::recentTitleCutLength);
    m_notifier.notify();
}

void PromptComposerModel::presetsChanged()
{
    QStringList names;
    // Names are kept in library order, so usePreset(i) reads the same preset as title i, as long
    // as the presets have not changed since this rebuild.
    for (const PromptPreset &preset : m_library.presets())
        names.append(preset.name);
    m_presetTitles = menuTitles(names, PromptSuggestions::presetTitleCutLength);
    m_notifier.notify();
}

QString PromptComposerModel::generateTitle() const
{
    // The rules pick a localisation key from the running state and the engine's own key. Only then
    // is it translated.
    return m_localizer.t(Rules::generateTitleKey(m_engine.isRunning(), m_engine.promptGenerateTitleKey()));
}

QString PromptComposerModel::generateSummary() const
{
    return Rules::promptButtonSummary(m_localizer, m_engine.isRunning(), m_engine.estimatedOutputCount(),
                                      m_engine.estimatedCreditUnits(), m_engine.running(), m_concurrency.value());
}

QString PromptComposerModel::generateTooltip() const
{
    // Credit units are clamped before narrowing to int. For example, 3,000,000,000 units become
    // 2147483647 instead of wrapping to a negative cost.
    return m_localizer.generationCreditCost(static_cast<int>(qMin<qint64>(m_engine.estimatedCreditUnits(), INT_MAX)));
}

QString PromptComposerModel::generateAccessibleName() const
{
    // Composed from the already localised title and summary plus the current language, so it
    // follows both without separate translation here.
    return Rules::generateAccessibleName(m_localizer.language(), generateTitle(), generateSummary());
}

bool PromptComposerModel::generateEnabled() const
{
    return m_engine.hasUsableInput();
}

QString PromptComposerModel::generateDisabledReason() const
{
    // Empty while generate is enabled; otherwise it is the engine's own explanation of what input
    // is missing.
    return generateEnabled() ? QString() : m_engine.missingInputMessage();
}

RunControls PromptComposerModel::runControls() const
{
    return Rules::runControls(m_engine.isRunning(), m_engine.isPaused(), m_engine.previewFailed());
}

CompactProgress PromptComposerModel::progress() const
{
    return Rules::compactProgress(m_engine.previewTotal(), m_engine.previewCompleted(), m_engine.previewRunning(),
                                  m_engine.previewFailed(), m_engine.previewWaiting(), m_engine.isRunning());
}

QString PromptComposerModel::progressStatusText() const
{
    const CompactProgress figures = progress();
    // When the rules hide the status line, the text is empty. Otherwise `working` chooses between
    // the "generationWorking" and "waiting" keys.
    if (!figures.statusShown)
        return {};
    return m_localizer.t(figures.working ? QStringLiteral("generationWorking") : QStringLiteral("waiting"));
}

QString PromptComposerModel::progressCountsText() const
{
    return Rules::progressCountsText(m_localizer, m_engine.previewRunning(), m_engine.previewWaiting());
}

QString PromptComposerModel::progressBatch() const
{
    const auto batch = m_engine.currentPreviewBatchID();
    // Empty when there is no preview batch. Otherwise it is the UUID without braces, so each new
    // batch gives the bar a new identity.
    return batch ? batch->toString(QUuid::WithoutBraces) : QString();
}

bool PromptComposerModel::promptOnlyModeContent() const
{
    return workflow() == LumerantWorkflow::promptOnly;
}

QString PromptComposerModel::modeTitle() const
{
    return m_localizer.t(rawValue(m_engine.mode()));
}

QString PromptComposerModel::modeSymbol() const
{
    return Rules::modeSymbol(m_engine.mode());
}

QString PromptComposerModel::modeHelp() const
{
    return m_localizer.t(Rules::modeHelpKey(m_engine.mode()));
}

QString PromptComposerModel::estimateSummary() const
{
    return Rules::estimateSummary(m_localizer, m_engine.estimatedOutputCount(), m_engine.estimatedCreditUnits());
}

QString PromptComposerModel::concurrencyText() const
{
    return Rules::concurrencyText(m_concurrency.value());
}

bool PromptComposerModel::concurrencyEnabled() const
{
    // The menu is enabled only when no session is active and this engine is not running. A value
    // of zero or below counts as no active session.
    return m_concurrency.activeSessions() <= 0 && !m_engine.isRunning();
}

QList<PromptSuggestion> PromptComposerModel::activeSuggestions() const
{
    // Reference presence is reduced to a flag from the list's emptiness; the suggestions do not
    // depend on which images are present.
    return PromptSuggestions::activePromptSuggestions(workflow(), m_engine.isFreeMode(),
                                                      !m_engine.referenceImages().isEmpty());
}

QStringList PromptComposerModel::suggestionTitles() const
{
    QStringList titles;
    // suggestionTitles and applySuggestion both call activeSuggestions. A menu index matches
    // suggestion i as long as the workflow, free mode and reference presence are unchanged between
    // the two calls.
    for (const PromptSuggestion &suggestion : activeSuggestions())
        titles.append(m_localizer.t(suggestion.titleKey));
    return titles;
}

bool PromptComposerModel::presetsEnabled() const
{
    return !m_library.presets().isEmpty();
}

QString PromptComposerModel::prompt() const
{
    return m_engine.prompt();
}

void PromptComposerModel::setPrompt(const QString &prompt)
{
    // Equal writes are skipped, so a QML binding echoing the engine's own prompt back does not
    // call the engine's setPrompt again.
    if (prompt != m_engine.prompt())
        m_engine.setPrompt(prompt);
}

QString PromptComposerModel::editorTitle() const
{
    return m_localizer.t(Rules::promptEditorTitleKey(workflow(), m_engine.isFreeMode()));
}

QString PromptComposerModel::editorHint() const
{
    return m_localizer.t(Rules::promptEditorHintKey(workflow(), m_engine.isFreeMode(), m_engine.hasSourceImages()));
}

QString PromptComposerModel::plannedCount() const
{
    return Rules::plannedCountText(m_localizer, m_engine.estimatedOutputCount());
}

bool PromptComposerModel::placeholderVisible() const
{
    return Rules::placeholderVisible(m_engine.prompt(), m_state.promptEditorFocused());
}

bool PromptComposerModel::outlineEmphasized() const
{
    return Rules::outlineEmphasized(m_engine.prompt());
}

QList<QUrl> PromptComposerModel::referenceImages() const
{
    return m_engine.referenceImages();
}

QUrl PromptComposerModel::selectedReference() const
{
    // An empty QUrl stands for no selected reference.
    return m_engine.selectedReferenceURL().value_or(QUrl());
}

bool PromptComposerModel::removeReferenceEnabled() const
{
    return !m_engine.isRunning();
}

// The first press of a double click turns Create into "Add to queue"; the second must not take it
// and pay for the batch again.
bool PromptComposerModel::takePress()
{
    // Taken from the clock's monotonic time, so changes to the wall clock cannot shorten or
    // stretch the interval.
    const Clock::TimePoint now = m_clock.monotonicNow();
    const std::chrono::milliseconds interval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Example: with a 400 ms interval, presses at 0 and 300 ms make the second one a repeat. A
    // press at 800 ms is 500 ms after the last and is accepted. An ignored press still becomes
    // m_lastPress, so a run of rapid presses stays ignored.
    const bool repeated = m_lastPress && now - *m_lastPress < interval;
    m_lastPress = now;
    return !repeated;
}

void PromptComposerModel::generate()
{
    // takePress is evaluated first and so runs on every press. A press made while input is
    // unusable is still recorded as the previous press.
    if (takePress() && m_engine.hasUsableInput())
        m_engine.start();
}

bool PromptComposerModel::generateFromShortcut(bool dialogShown)
{
    // The composer counts as covered while the in-window dialog, a sheet or the consent disclosure
    // is up.
    const bool covered = dialogShown || m_state.sheetPresented() || m_engine.showsConsentDisclosure();
    // takePress runs only after the rules allow the shortcut, because `||` short-circuits. A
    // blocked shortcut is therefore not recorded as a press.
    if (!Rules::generateShortcutAllowed(m_engine.hasUsableInput(), covered) || !takePress())
        return false;
    m_engine.start();
    return true;
}

void PromptComposerModel::pause()
{
    // Pause, resume and stop are silently ignored when no run is going.
    if (m_engine.isRunning())
        m_engine.setPaused(true);
}

void PromptComposerModel::resume()
{
    if (m_engine.isRunning())
        m_engine.setPaused(false);
}

void PromptComposerModel::stop()
{
    if (m_engine.isRunning())
        m_engine.stop();
}

void PromptComposerModel::retryFailed()
{
    // Retry is forwarded only when at least one preview has failed, matching the condition passed
    // to the run-control rules.
    if (m_engine.previewFailed() > 0)
        m_engine.retryFailed();
}

void PromptComposerModel::chooseConcurrency(const QString &text)
{
    // Text that does not parse leaves the setting untouched. The signal below still fires.
    if (const auto value = Rules::parseConcurrency(text))
        m_concurrency.update(*value);
    // A pop-up keeps the user's pick; telling it again, even when the value stayed, makes it
    // show the stored value.
    Q_EMIT concurrencyTextChanged();
}

void PromptComposerModel::applySuggestion(int index)
{
    const QList<PromptSuggestion> suggestions = activeSuggestions();
    if (index < 0 || index >= suggestions.size())
        return;
    const PromptSuggestion &suggestion = suggestions.at(index);
    // The prompt is the suggestion's text in the language current at the moment it is applied.
    m_engine.setPrompt(m_localizer.t(suggestion.promptKey));
    // The suggestion's mode is applied only when the rules say suggestions set the mode for this
    // workflow and free mode.
    if (PromptSuggestions::suggestionSetsMode(workflow(), m_engine.isFreeMode()))
        m_engine.setMode(suggestion.mode);
}

void PromptComposerModel::useRecentPrompt(int index)
{
    // Indexes the cached list that the recent-prompt titles were built from. Out-of-range indices
    // do nothing.
    if (index >= 0 && index < m_recentPrompts.size())
        m_engine.setPrompt(m_recentPrompts.at(index));
}

void PromptComposerModel::usePreset(int index)
{
    const QList<PromptPreset> &presets = m_library.presets();
    // Checked against the library's current presets, so a stale index past the end does nothing.
    if (index >= 0 && index < presets.size())
        m_engine.setPrompt(presets.at(index).prompt);
}

void PromptComposerModel::selectReference(const QUrl &url)
{
    m_engine.selectReference(url);
}

void PromptComposerModel::removeReference(const QUrl &url)
{
    // Removal is refused during a run, the same condition that removeReferenceEnabled exposes to
    // the view.
    if (!m_engine.isRunning())
        m_engine.removeReference(url);
}

} // namespace lumerant
