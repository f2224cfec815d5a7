#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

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
// prompt editor and the reference strip. Every text is in the current language; `changed` fires
// whenever the engine, the library, the language, the concurrency setting or the editor's focus
// changes. All collaborators must outlive the model. GUI thread only.
class PromptComposerModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(lumerant::LumerantWorkflow workflow READ workflow CONSTANT)
    Q_PROPERTY(QString generateTitle READ generateTitle NOTIFY changed)
    Q_PROPERTY(QString generateSummary READ generateSummary NOTIFY changed)
    Q_PROPERTY(QString generateTooltip READ generateTooltip NOTIFY changed)
    Q_PROPERTY(QString generateAccessibleName READ generateAccessibleName NOTIFY changed)
    Q_PROPERTY(bool generateEnabled READ generateEnabled NOTIFY changed)
    Q_PROPERTY(QString generateDisabledReason READ generateDisabledReason NOTIFY changed)
    Q_PROPERTY(bool pauseEnabled READ pauseEnabled NOTIFY changed)
    Q_PROPERTY(bool resumeEnabled READ resumeEnabled NOTIFY changed)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY changed)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY changed)

    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
    Q_PROPERTY(int progressDone READ progressDone NOTIFY changed)
    Q_PROPERTY(int progressRunning READ progressRunning NOTIFY changed)
    Q_PROPERTY(int progressFailed READ progressFailed NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(int progressPercentage READ progressPercentage NOTIFY changed)
    Q_PROPERTY(bool progressStatusShown READ progressStatusShown NOTIFY changed)
    Q_PROPERTY(bool progressWorking READ progressWorking NOTIFY changed)
    Q_PROPERTY(QString progressStatusText READ progressStatusText NOTIFY changed)
    Q_PROPERTY(QString progressCountsText READ progressCountsText NOTIFY changed)
    Q_PROPERTY(QString progressBatch READ progressBatch NOTIFY changed)

    Q_PROPERTY(bool promptOnlyModeContent READ promptOnlyModeContent CONSTANT)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY changed)
    Q_PROPERTY(QString modeSymbol READ modeSymbol NOTIFY changed)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY changed)
    Q_PROPERTY(QString estimateSummary READ estimateSummary NOTIFY changed)
    Q_PROPERTY(QString concurrencyText READ concurrencyText NOTIFY changed)
    Q_PROPERTY(bool concurrencyEnabled READ concurrencyEnabled NOTIFY changed)

    Q_PROPERTY(QStringList suggestionTitles READ suggestionTitles NOTIFY changed)
    Q_PROPERTY(QStringList recentPromptTitles READ recentPromptTitles NOTIFY changed)
    Q_PROPERTY(QStringList presetTitles READ presetTitles NOTIFY changed)
    Q_PROPERTY(bool presetsEnabled READ presetsEnabled NOTIFY changed)

    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY changed)
    Q_PROPERTY(QString editorHint READ editorHint NOTIFY changed)
    Q_PROPERTY(QString plannedCount READ plannedCount NOTIFY changed)
    Q_PROPERTY(bool placeholderVisible READ placeholderVisible NOTIFY changed)
    Q_PROPERTY(bool outlineEmphasized READ outlineEmphasized NOTIFY changed)

    Q_PROPERTY(QList<QUrl> referenceImages READ referenceImages NOTIFY changed)
    Q_PROPERTY(QUrl selectedReference READ selectedReference NOTIFY changed)
    Q_PROPERTY(bool removeReferenceEnabled READ removeReferenceEnabled NOTIFY changed)

public:
    PromptComposerModel(ComposerEngine &engine, WorkspaceViewState &state, Localizer &localizer,
                        LibraryStore &library, GenerationConcurrencySettings &concurrency, QObject *parent = nullptr);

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
    QStringList recentPromptTitles() const;
    QStringList presetTitles() const;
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

    Q_INVOKABLE void generate();
    // The keyboard shortcut: starts only when the input is usable and nothing covers the composer;
    // `dialogShown` tells of the window's in-window dialog. True when it started.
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
    void changed();

private:
    void historyChanged();

    ComposerEngine &m_engine;
    WorkspaceViewState &m_state;
    Localizer &m_localizer;
    LibraryStore &m_library;
    GenerationConcurrencySettings &m_concurrency;
    // Sorting a long history on every redraw would slow typing; it changes only with the history.
    QStringList m_recentPrompts;
};

} // namespace lumerant
