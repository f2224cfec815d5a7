#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "base/PropertyChangeNotifier.h"
#include "model/GenerationOptions.h"
#include "views/queue/QueueDesktopActions.h"
#include "views/queue/QueueProjection.h"
#include "views/queue/QueueTaskPlace.h"
#include "views/workspace/WorkspaceViewState.h"

namespace lumerant {

class BatchQueueEngine;
class BatchViewModel;
class Clock;
class GenerationConcurrencySettings;
class Preferences;
class QueueViewModel;

// What the workspace takes besides its engine. An empty check or title function takes the real
// file check or the localised title; tests replace what they fake.
struct WorkspaceServices
{
    // The consent store's preferences and the time it records.
    Preferences &preferences;
    Clock &clock;
    // Whether a result or an original may be handed to the desktop.
    OpenableImageCheck openableImage{};
    // Whether a result file is there to be shown.
    QueueFileCheck fileExists{};
    // The title of the prompt-only task, which the queue search also matches.
    std::function<QString()> promptTaskTitle{};
};

// One entry of a toolbar menu: `action` is what chooseModeAction() takes.
struct WorkspaceMenuEntry
{
    QString action;
    QString titleKey;
    QString symbol;
    bool checked = false;
    // Entries of one section share a number; a section's heading is `sectionKey`.
    int section = 0;
    QString sectionKey;

    bool operator==(const WorkspaceMenuEntry &) const = default;
};

// The creation workspace of one workflow page: the view state it owns, the choice of its panels,
// the rules of its toolbar and settings, the preview's selection of results and sources, and the
// reference panel's and consent dialog's actions. Every rule lives here so the QML only lays out.
//
// File checks are cached: refresh() re-reads the file system and runs when the engine publishes,
// when the window is activated (activate()) and before every step through results or sources.
// GUI thread only.
class WorkspaceViewModel final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page factory over its workflow's engine")
    Q_MOC_INCLUDE("engine/BatchViewModel.h")
    Q_MOC_INCLUDE("views/queue/QueueViewModel.h")
    Q_PROPERTY(lumerant::LumerantWorkflow workflow READ workflow CONSTANT)
    // The engine's own published state (images, references, flags) for the panels to bind to.
    Q_PROPERTY(lumerant::BatchViewModel *engine READ enginePointer CONSTANT)
    Q_PROPERTY(lumerant::QueueViewModel *queue READ queuePointer CONSTANT)
    Q_PROPERTY(lumerant::WorkspaceViewState *viewState READ viewStatePointer CONSTANT)
    Q_PROPERTY(bool usesPromptOnlyWorkspace READ usesPromptOnlyWorkspace NOTIFY usesPromptOnlyWorkspaceChanged)
    Q_PROPERTY(PreviewPanel previewPanel READ previewPanel NOTIFY previewPanelChanged)
    Q_PROPERTY(ContextPanel contextPanel READ contextPanel NOTIFY contextPanelChanged)
    Q_PROPERTY(OptionsPanel optionsPanel READ optionsPanel NOTIFY optionsPanelChanged)
    Q_PROPERTY(QString workflowDescriptionKey READ workflowDescriptionKey NOTIFY workflowDescriptionKeyChanged)
    Q_PROPERTY(QString workflowModeHelpKey READ workflowModeHelpKey NOTIFY workflowModeHelpKeyChanged)
    Q_PROPERTY(QString promptComposerTitleKey READ promptComposerTitleKey NOTIFY promptComposerTitleKeyChanged)
    Q_PROPERTY(QString promptComposerHintKey READ promptComposerHintKey NOTIFY promptComposerHintKeyChanged)
    Q_PROPERTY(int selectedResultIndex READ selectedResultIndex WRITE setSelectedResultIndex NOTIFY selectedResultIndexChanged)
    Q_PROPERTY(bool sourceWorkspaceFocused READ sourceWorkspaceFocused WRITE setSourceWorkspaceFocused NOTIFY sourceWorkspaceFocusedChanged)
    Q_PROPERTY(bool promptEditorFocused READ promptEditorFocused WRITE setPromptEditorFocused NOTIFY promptEditorFocusedChanged)
    Q_PROPERTY(QString queueSearch READ queueSearch WRITE setQueueSearch NOTIFY queueSearchChanged)
    // Settings panels.
    Q_PROPERTY(bool settingsFreeForm READ settingsFreeForm NOTIFY settingsFreeFormChanged)
    Q_PROPERTY(bool keepIdentityEnabled READ keepIdentityEnabled NOTIFY keepIdentityEnabledChanged)
    Q_PROPERTY(bool referenceAttributesEnabled READ referenceAttributesEnabled NOTIFY referenceAttributesEnabledChanged)
    Q_PROPERTY(bool showsProductRows READ showsProductRows NOTIFY showsProductRowsChanged)
    Q_PROPERTY(bool variationMenuEnabled READ variationMenuEnabled NOTIFY variationMenuEnabledChanged)
    Q_PROPERTY(bool variationAcceptanceEnabled READ variationAcceptanceEnabled NOTIFY variationAcceptanceEnabledChanged)
    Q_PROPERTY(QString strictTitleKey READ strictTitleKey NOTIFY strictTitleKeyChanged)
    Q_PROPERTY(QString strictHelpKey READ strictHelpKey NOTIFY strictHelpKeyChanged)
    Q_PROPERTY(bool strictEnabled READ strictEnabled NOTIFY strictEnabledChanged)
    Q_PROPERTY(bool commerceSuiteEnabled READ commerceSuiteEnabled NOTIFY commerceSuiteEnabledChanged)
    // Preview.
    Q_PROPERTY(QStringList selectedResults READ selectedResults NOTIFY selectedResultsChanged)
    Q_PROPERTY(int currentResultIndex READ currentResultIndex NOTIFY currentResultIndexChanged)
    Q_PROPERTY(QString currentResultPath READ currentResultPath NOTIFY currentResultPathChanged)
    Q_PROPERTY(QString resultCounter READ resultCounter NOTIFY resultCounterChanged)
    Q_PROPERTY(QString sourceCounter READ sourceCounter NOTIFY sourceCounterChanged)
    Q_PROPERTY(QString statusWordKey READ statusWordKey NOTIFY statusWordKeyChanged)
    Q_PROPERTY(bool canStepResultBack READ canStepResultBack NOTIFY canStepResultBackChanged)
    Q_PROPERTY(bool canStepResultForward READ canStepResultForward NOTIFY canStepResultForwardChanged)
    Q_PROPERTY(bool canStepSourceBack READ canStepSourceBack NOTIFY canStepSourceBackChanged)
    Q_PROPERTY(bool canStepSourceForward READ canStepSourceForward NOTIFY canStepSourceForwardChanged)
    Q_PROPERTY(bool resultActionsEnabled READ resultActionsEnabled NOTIFY resultActionsEnabledChanged)
    Q_PROPERTY(bool originalActionsEnabled READ originalActionsEnabled NOTIFY originalActionsEnabledChanged)
    Q_PROPERTY(QString selectedSourceName READ selectedSourceName NOTIFY selectedSourceNameChanged)
    // Toolbar.
    Q_PROPERTY(QString toolbarTitleKey READ toolbarTitleKey CONSTANT)
    Q_PROPERTY(QString toolbarSymbol READ toolbarSymbol CONSTANT)
    Q_PROPERTY(bool setupEnabled READ setupEnabled NOTIFY setupEnabledChanged)
    Q_PROPERTY(bool openOutputEnabled READ openOutputEnabled NOTIFY openOutputEnabledChanged)
    Q_PROPERTY(bool inputSlotActive READ inputSlotActive NOTIFY inputSlotActiveChanged)
    Q_PROPERTY(QString subfoldersSymbol READ subfoldersSymbol NOTIFY subfoldersSymbolChanged)
    Q_PROPERTY(QString inputTitleKey READ inputTitleKey NOTIFY inputTitleKeyChanged)
    Q_PROPERTY(bool restoreOffered READ restoreOffered NOTIFY restoreOfferedChanged)
    Q_PROPERTY(QString modeSymbol READ modeSymbol NOTIFY modeSymbolChanged)
    Q_PROPERTY(QString modeTitleKey READ modeTitleKey NOTIFY modeTitleKeyChanged)
    Q_PROPERTY(QString modeValueKey READ modeValueKey NOTIFY modeValueKeyChanged)
    Q_PROPERTY(bool modeHighlighted READ modeHighlighted NOTIFY modeHighlightedChanged)
    Q_PROPERTY(QVariantList modeMenu READ modeMenuForView NOTIFY modeMenuChanged)
    Q_PROPERTY(QStringList countOptions READ countOptions NOTIFY countOptionsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    Q_PROPERTY(QString ratioTitleKey READ ratioTitleKey NOTIFY ratioTitleKeyChanged)
    Q_PROPERTY(QString ratioText READ ratioText NOTIFY ratioTextChanged)

public:
    // Which panel the page shows in each of its slots.
    enum class PreviewPanel { PromptResultViewer, SourceComparisonViewer };
    Q_ENUM(PreviewPanel)
    enum class ContextPanel { PromptModePanel, ProductFreeContextPanel, SourceReferencePanel };
    Q_ENUM(ContextPanel)
    enum class OptionsPanel { PromptOptionsPanel, SourceSettingsPanel };
    Q_ENUM(OptionsPanel)

    WorkspaceViewModel(BatchViewModel &engine, GenerationConcurrencySettings &concurrency, DesktopActions &desktop,
                       WorkspaceServices services, QObject *parent = nullptr);
    ~WorkspaceViewModel() override;

    BatchViewModel &engine() const { return m_engine; }
    GenerationConcurrencySettings &concurrency() const { return m_concurrency; }
    Clock &clock() const { return m_services.clock; }
    BatchViewModel *enginePointer() const { return &m_engine; }
    QueueViewModel &queue() const { return *m_queue; }
    QueueViewModel *queuePointer() const { return m_queue.get(); }
    LumerantWorkflow workflow() const;

    // --- View state ------------------------------------------------------------------------------
    int selectedResultIndex() const { return m_state.selectedResultIndex(); }
    void setSelectedResultIndex(int index);
    bool sourceWorkspaceFocused() const { return m_state.sourceWorkspaceFocused(); }
    void setSourceWorkspaceFocused(bool focused);
    bool promptEditorFocused() const { return m_state.promptEditorFocused(); }
    void setPromptEditorFocused(bool focused);
    // The page's one view state, shared with the composer and the queue.
    WorkspaceViewState &viewState() { return m_state; }
    WorkspaceViewState *viewStatePointer() { return &m_state; }
    QString queueSearch() const { return m_state.queueSearch(); }
    void setQueueSearch(const QString &text);

    // The workspace's width from the width available to it, in points.
    static double contentWidth(double availableWidth);

    // --- Panels and composer keys ------------------------------------------------------------------
    bool usesPromptOnlyWorkspace() const;
    PreviewPanel previewPanel() const;
    ContextPanel contextPanel() const;
    OptionsPanel optionsPanel() const;
    QString workflowDescriptionKey() const;
    QString workflowModeHelpKey() const;
    QString promptComposerTitleKey() const;
    QString promptComposerHintKey() const;

    // --- Settings panels ---------------------------------------------------------------------------
    bool settingsFreeForm() const;
    bool keepIdentityEnabled() const;
    bool referenceAttributesEnabled() const;
    bool showsProductRows() const;
    bool variationMenuEnabled() const;
    bool variationAcceptanceEnabled() const;
    QString strictTitleKey() const;
    QString strictHelpKey() const;
    bool strictEnabled() const;
    bool commerceSuiteEnabled() const;
    Q_INVOKABLE QVariantList variationMenu() const;
    Q_INVOKABLE void chooseVariationProfile(const QString &rawValue);

    // --- Preview: results and sources ----------------------------------------------------------------
    // Existing outputs of the completed jobs shown, in output order, as of the last refresh.
    const QStringList &selectedResults() const { return m_selectedResults; }
    int currentResultIndex() const;
    // Empty when there is no result.
    QString currentResultPath() const;
    QList<SourceTaskGroup> navigableSourceGroups() const;
    // The selected source's group while the queue lists it.
    std::optional<SourceTaskGroup> selectedSourceGroup() const;
    // The selected source's place among the navigable groups; none without a selected source or
    // while the search hides it.
    QueueTaskPlace sourcePlace() const;
    Q_INVOKABLE void moveResult(int step);
    Q_INVOKABLE void moveSource(int step);
    // An arrow key; acts only while a viewer has keyboard focus. Whether the key was taken.
    Q_INVOKABLE bool moveCommand(int key);
    QString resultCounter() const;
    QString sourceCounter() const;
    // The key of the selected visible source's status; empty without one.
    QString statusWordKey() const;
    bool canStepResultBack() const;
    bool canStepResultForward() const;
    bool canStepSourceBack() const;
    bool canStepSourceForward() const;

    // The selected source's file name as one line of plain text; empty without a selected image.
    QString selectedSourceName() const;

    // Open and reveal act only on a file that passes the checks now, again at the click.
    bool resultActionsEnabled() const { return m_resultOpenable; }
    bool originalActionsEnabled() const { return m_originalOpenable; }
    Q_INVOKABLE bool openResult();
    Q_INVOKABLE bool revealResult();
    Q_INVOKABLE bool openOriginal();
    Q_INVOKABLE bool revealOriginal();

    // --- Reference panel -------------------------------------------------------------------------
    Q_INVOKABLE void addReferenceClicked();
    Q_INVOKABLE void referenceAreaClicked();
    Q_INVOKABLE void clearReferences();
    // Whether the drop added a reference; only local files that are not folders reach the engine.
    Q_INVOKABLE bool dropReferences(const QList<QUrl> &urls);

    // --- Consent dialog ------------------------------------------------------------------------------
    Q_INVOKABLE void acceptConsent();
    Q_INVOKABLE void declineConsent();

    // --- Toolbar -----------------------------------------------------------------------------------
    QString toolbarTitleKey() const;
    QString toolbarSymbol() const;
    // Choosing the output folder, the inputs, the mode, the count and the ratio waits for the run.
    bool setupEnabled() const;
    Q_INVOKABLE void chooseOutput();
    bool openOutputEnabled() const;
    Q_INVOKABLE void openOutput();
    bool inputSlotActive() const;
    QString inputTitleKey() const;
    Q_INVOKABLE void chooseInput();
    QString subfoldersSymbol() const;
    Q_INVOKABLE void toggleSubfolders();
    bool restoreOffered() const { return m_restoreOffered; }
    Q_INVOKABLE void restore();
    QString modeSymbol() const;
    QString modeTitleKey() const;
    QString modeValueKey() const;
    bool modeHighlighted() const;
    QList<WorkspaceMenuEntry> modeMenu() const;
    QVariantList modeMenuForView() const;
    Q_INVOKABLE void chooseModeAction(const QString &action);
    QStringList countOptions() const;
    QString countText() const;
    Q_INVOKABLE void setCountText(const QString &text);
    QString ratioTitleKey() const;
    // The aspect ratio's raw value; another text changes nothing.
    QString ratioText() const;
    Q_INVOKABLE void setRatioText(const QString &rawValue);
    Q_INVOKABLE QVariantList platformMenu() const;
    Q_INVOKABLE void choosePlatform(const QString &rawValue);

    // Re-reads the files the workspace shows; the window calls it on activation.
    Q_INVOKABLE void activate();
    void refresh();

Q_SIGNALS:
    void usesPromptOnlyWorkspaceChanged();
    void previewPanelChanged();
    void contextPanelChanged();
    void optionsPanelChanged();
    void workflowDescriptionKeyChanged();
    void workflowModeHelpKeyChanged();
    void promptComposerTitleKeyChanged();
    void promptComposerHintKeyChanged();
    void selectedResultIndexChanged();
    void promptEditorFocusedChanged();
    void queueSearchChanged();
    void settingsFreeFormChanged();
    void keepIdentityEnabledChanged();
    void referenceAttributesEnabledChanged();
    void showsProductRowsChanged();
    void variationMenuEnabledChanged();
    void variationAcceptanceEnabledChanged();
    void strictTitleKeyChanged();
    void strictHelpKeyChanged();
    void strictEnabledChanged();
    void commerceSuiteEnabledChanged();
    void selectedResultsChanged();
    void currentResultIndexChanged();
    void currentResultPathChanged();
    void resultCounterChanged();
    void sourceCounterChanged();
    void statusWordKeyChanged();
    void canStepResultBackChanged();
    void canStepResultForwardChanged();
    void canStepSourceBackChanged();
    void canStepSourceForwardChanged();
    void resultActionsEnabledChanged();
    void originalActionsEnabledChanged();
    void selectedSourceNameChanged();
    void setupEnabledChanged();
    void openOutputEnabledChanged();
    void inputSlotActiveChanged();
    void subfoldersSymbolChanged();
    void inputTitleKeyChanged();
    void restoreOfferedChanged();
    void modeSymbolChanged();
    void modeTitleKeyChanged();
    void modeValueKeyChanged();
    void modeHighlightedChanged();
    void modeMenuChanged();
    void countOptionsChanged();
    void countTextChanged();
    void ratioTitleKeyChanged();
    void ratioTextChanged();
    void sourceWorkspaceFocusedChanged();

private:
    bool isFreeMode() const;
    QString selectedSourcePath() const;
    QString selectedOriginalPath() const;
    bool originalPasses(const QString &path) const;
    std::optional<QString> resultTarget() const;
    void computeResults();
    void resetResultIndex();

    BatchViewModel &m_engine;
    GenerationConcurrencySettings &m_concurrency;
    WorkspaceServices m_services;
    DesktopActions &m_desktop;
    QueueDesktopActions m_actions;

    WorkspaceViewState m_state;
    std::unique_ptr<BatchQueueEngine> m_queueEngine;
    std::unique_ptr<QueueViewModel> m_queue;

    QList<SourceTaskGroup> m_sourceGroups;
    QStringList m_selectedResults;
    bool m_resultOpenable = false;
    bool m_originalOpenable = false;
    bool m_restoreOffered = false;
    PropertyChangeNotifier m_notifier{*this, {"sourceWorkspaceFocusedChanged"}};
};

} // namespace lumerant
