#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "base/Clock.h"
#include "base/PropertyChangeNotifier.h"
#include "views/workspace/PromptComposerRules.h"
#include "views/workspace/PromptSuggestions.h"

namespace lumerant {

class ComposerEngine;
class GenerationConcurrencySettings;
class LibraryStore;
class Localizer;
class WorkspaceViewState;

// The prompt composer of one workspace page for QML: the generate button and run controls, the
// compact progress card, the prompt-only panels, the concurrency menu, the prompt menus, the
// prompt editor and the reference strip. Every text is in the current language; when the engine,
// the library, the language, the concurrency setting or the editor's focus changes, each read-out
// whose value moved announces it. All collaborators must outlive the model. GUI thread only.
class PromptComposerModel final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by WorkspaceComposer for its workspace")
    Q_PROPERTY(lumerant::LumerantWorkflow workflow READ workflow CONSTANT)
    Q_PROPERTY(QString generateTitle READ generateTitle NOTIFY generateTitleChanged)
    Q_PROPERTY(QString generateSummary READ generateSummary NOTIFY generateSummaryChanged)
    Q_PROPERTY(QString generateTooltip READ generateTooltip NOTIFY generateTooltipChanged)
    Q_PROPERTY(QString generateAccessibleName READ generateAccessibleName NOTIFY generateAccessibleNameChanged)
    Q_PROPERTY(bool generateEnabled READ generateEnabled NOTIFY generateEnabledChanged)
    Q_PROPERTY(QString generateDisabledReason READ generateDisabledReason NOTIFY generateDisabledReasonChanged)
    Q_PROPERTY(bool pauseEnabled READ pauseEnabled NOTIFY pauseEnabledChanged)
    Q_PROPERTY(bool resumeEnabled READ resumeEnabled NOTIFY resumeEnabledChanged)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY stopEnabledChanged)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY retryEnabledChanged)

    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY progressTotalChanged)
    Q_PROPERTY(int progressDone READ progressDone NOTIFY progressDoneChanged)
    Q_PROPERTY(int progressRunning READ progressRunning NOTIFY progressRunningChanged)
    Q_PROPERTY(int progressFailed READ progressFailed NOTIFY progressFailedChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY progressFractionChanged)
    Q_PROPERTY(int progressPercentage READ progressPercentage NOTIFY progressPercentageChanged)
    Q_PROPERTY(bool progressStatusShown READ progressStatusShown NOTIFY progressStatusShownChanged)
    Q_PROPERTY(bool progressWorking READ progressWorking NOTIFY progressWorkingChanged)
    Q_PROPERTY(QString progressStatusText READ progressStatusText NOTIFY progressStatusTextChanged)
    Q_PROPERTY(QString progressCountsText READ progressCountsText NOTIFY progressCountsTextChanged)
    Q_PROPERTY(QString progressBatch READ progressBatch NOTIFY progressBatchChanged)

    Q_PROPERTY(bool promptOnlyModeContent READ promptOnlyModeContent CONSTANT)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY modeTitleChanged)
    Q_PROPERTY(QString modeSymbol READ modeSymbol NOTIFY modeSymbolChanged)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY modeHelpChanged)
    Q_PROPERTY(QString estimateSummary READ estimateSummary NOTIFY estimateSummaryChanged)
    Q_PROPERTY(QString concurrencyText READ concurrencyText NOTIFY concurrencyTextChanged)
    Q_PROPERTY(bool concurrencyEnabled READ concurrencyEnabled NOTIFY concurrencyEnabledChanged)

    Q_PROPERTY(QStringList suggestionTitles READ suggestionTitles NOTIFY suggestionTitlesChanged)
    Q_PROPERTY(QStringList recentPromptTitles READ recentPromptTitles NOTIFY recentPromptTitlesChanged)
    Q_PROPERTY(QStringList presetTitles READ presetTitles NOTIFY presetTitlesChanged)
    Q_PROPERTY(bool presetsEnabled READ presetsEnabled NOTIFY presetsEnabledChanged)

    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorTitleChanged)
    Q_PROPERTY(QString editorHint READ editorHint NOTIFY editorHintChanged)
    Q_PROPERTY(QString plannedCount READ plannedCount NOTIFY plannedCountChanged)
    Q_PROPERTY(bool placeholderVisible READ placeholderVisible NOTIFY placeholderVisibleChanged)
    Q_PROPERTY(bool outlineEmphasized READ outlineEmphasized NOTIFY outlineEmphasizedChanged)

    Q_PROPERTY(QList<QUrl> referenceImages READ referenceImages NOTIFY referenceImagesChanged)
    Q_PROPERTY(QUrl selectedReference READ selectedReference NOTIFY selectedReferenceChanged)
    Q_PROPERTY(bool removeReferenceEnabled READ removeReferenceEnabled NOTIFY removeReferenceEnabledChanged)

public:
    // `clock` times the presses of the generate button.
    PromptComposerModel(ComposerEngine &engine, WorkspaceViewState &state, Localizer &localizer,
                        LibraryStore &library, GenerationConcurrencySettings &concurrency, Clock &clock,
                        QObject *parent = nullptr);

    LumerantWorkflow workflow() const;

    QString generateTitle() const;
    QString generateSummary() const;
    QString generateTooltip() const;
    QString generateAccessibleName() const;
    bool generateEnabled() const;
    // Why generate is disabled, shown under the button; empty while it is enabled.
    QString generateDisabledReason() const;
    RunControls runControls() const;
    bool pauseEnabled() const { return runControls().pause; }
    bool resumeEnabled() const { return runControls().resume; }
    bool stopEnabled() const { return runControls().stop; }
    bool retryEnabled() const { return runControls().retry; }

    CompactProgress progress() const;
    int progressTotal() const { return progress().total; }
    int progressDone() const { return progress().done; }
    int progressRunning() const { return progress().running; }
    int progressFailed() const { return progress().failed; }
    double progressFraction() const { return progress().fraction; }
    int progressPercentage() const { return progress().percentage; }
    bool progressStatusShown() const { return progress().statusShown; }
    bool progressWorking() const { return progress().working; }
    QString progressStatusText() const;
    QString progressCountsText() const;
    // The identity of the progress bar: a new preview batch gets a new bar.
    QString progressBatch() const;

    bool promptOnlyModeContent() const;
    QString modeTitle() const;
    QString modeSymbol() const;
    QString modeHelp() const;
    QString estimateSummary() const;
    QString concurrencyText() const;
    bool concurrencyEnabled() const;

    QList<PromptSuggestion> activeSuggestions() const;
    QStringList suggestionTitles() const;
    const QStringList &recentPrompts() const { return m_recentPrompts; }
    const QStringList &recentPromptTitles() const { return m_recentPromptTitles; }
    const QStringList &presetTitles() const { return m_presetTitles; }
    bool presetsEnabled() const;

    QString prompt() const;
    void setPrompt(const QString &prompt);
    QString editorTitle() const;
    QString editorHint() const;
    QString plannedCount() const;
    bool placeholderVisible() const;
    bool outlineEmphasized() const;

    QList<QUrl> referenceImages() const;
    QUrl selectedReference() const;
    bool removeReferenceEnabled() const;

    // A press of the generate button; one within the desktop's double-click interval of the press
    // before it is ignored.
    Q_INVOKABLE void generate();
    // The keyboard shortcut: starts only when the input is usable and nothing covers the composer;
    // `dialogShown` tells of the window's in-window dialog. It presses the button, so a repeat
    // within the double-click interval is ignored. True when it started.
    Q_INVOKABLE bool generateFromShortcut(bool dialogShown);
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void retryFailed();
    // Hands the chosen text to the setting; the menu then shows the stored value, which a refused
    // change leaves as it was.
    Q_INVOKABLE void chooseConcurrency(const QString &text);
    Q_INVOKABLE void applySuggestion(int index);
    Q_INVOKABLE void useRecentPrompt(int index);
    Q_INVOKABLE void usePreset(int index);
    Q_INVOKABLE void selectReference(const QUrl &url);
    Q_INVOKABLE void removeReference(const QUrl &url);

Q_SIGNALS:
    void generateTitleChanged();
    void generateSummaryChanged();
    void generateTooltipChanged();
    void generateAccessibleNameChanged();
    void generateEnabledChanged();
    void generateDisabledReasonChanged();
    void pauseEnabledChanged();
    void resumeEnabledChanged();
    void stopEnabledChanged();
    void retryEnabledChanged();
    void progressTotalChanged();
    void progressDoneChanged();
    void progressRunningChanged();
    void progressFailedChanged();
    void progressFractionChanged();
    void progressPercentageChanged();
    void progressStatusShownChanged();
    void progressWorkingChanged();
    void progressStatusTextChanged();
    void progressCountsTextChanged();
    void progressBatchChanged();
    void modeTitleChanged();
    void modeSymbolChanged();
    void modeHelpChanged();
    void estimateSummaryChanged();
    void concurrencyTextChanged();
    void concurrencyEnabledChanged();
    void suggestionTitlesChanged();
    void recentPromptTitlesChanged();
    void presetTitlesChanged();
    void presetsEnabledChanged();
    void promptChanged();
    void editorTitleChanged();
    void editorHintChanged();
    void plannedCountChanged();
    void placeholderVisibleChanged();
    void outlineEmphasizedChanged();
    void referenceImagesChanged();
    void selectedReferenceChanged();
    void removeReferenceEnabledChanged();

private:
    void historyChanged();
    void presetsChanged();
    // Notes the press; false when it repeats the press before it within the double-click interval.
    bool takePress();

    ComposerEngine &m_engine;
    WorkspaceViewState &m_state;
    Localizer &m_localizer;
    LibraryStore &m_library;
    GenerationConcurrencySettings &m_concurrency;
    Clock &m_clock;
    std::optional<Clock::TimePoint> m_lastPress;
    // Sorting a long history or cleaning long prompts on every redraw would slow typing; they
    // change only with the history and the presets.
    QStringList m_recentPrompts;
    QStringList m_recentPromptTitles;
    QStringList m_presetTitles;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
