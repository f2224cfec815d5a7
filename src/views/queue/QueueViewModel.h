#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "base/PropertyChangeNotifier.h"
#include "model/AppLanguage.h"
#include "model/GenerationOptions.h"
#include "views/queue/QueueController.h"
#include "views/queue/QueueDesktopActions.h"
#include "views/queue/QueueFeed.h"
#include "views/queue/QueuePanelRules.h"
#include "views/queue/QueuePreviewSheetModel.h"
#include "views/queue/QueueTaskPresentation.h"

class QQuickItem;

namespace lumerant {

class Preferences;
class QueueEngine;
class WorkspaceViewState;

// The task queue of one creation workspace for its QML: the panel with its header, tools, lists
// and drop target, the gallery sheet and the two image preview sheets (the workspace's, opened
// from the panel's cards, and the gallery sheet's own). Every value the views show or enable is a
// property here; every control calls one operation. The lists are the feed's models.
//
// The queue's layout (gallery or list) is the workflow's, kept in the preferences: a page made
// again, or the next launch, shows the layout last chosen there.
//
// Files are checked again when the engine publishes, on activate(), when a sheet opens and on
// every preview step. GUI thread only.
class QueueViewModel final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the creation workspace")
    Q_DISABLE_COPY_MOVE(QueueViewModel)
    Q_PROPERTY(QString language READ languageCode WRITE setLanguageCode NOTIFY languageChanged)
    Q_PROPERTY(lumerant::QueueListModel *groups READ groups CONSTANT)
    Q_PROPERTY(lumerant::QueueListModel *sections READ sections CONSTANT)
    Q_PROPERTY(lumerant::QueueViewModel::JobListKind jobListKind READ jobListKind NOTIFY jobListKindChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY groupCountChanged)
    Q_PROPERTY(int thumbSize READ thumbSize NOTIFY thumbSizeChanged)
    Q_PROPERTY(bool usesPromptOnlyWorkspace READ usesPromptOnlyWorkspace NOTIFY usesPromptOnlyWorkspaceChanged)
    Q_PROPERTY(bool supportsImageInput READ supportsImageInput NOTIFY supportsImageInputChanged)
    Q_PROPERTY(bool showsBatchTools READ showsBatchTools NOTIFY showsBatchToolsChanged)
    Q_PROPERTY(lumerant::QueueHeaderControls header READ header NOTIFY headerChanged)
    Q_PROPERTY(QString waitingCount READ waitingCount NOTIFY waitingCountChanged)
    // Empty: the empty state has no description.
    Q_PROPERTY(QString emptyDescriptionKey READ emptyDescriptionKey NOTIFY emptyDescriptionKeyChanged)
    Q_PROPERTY(QString sheetEmptyDescriptionKey READ sheetEmptyDescriptionKey CONSTANT)
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY addEnabledChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    Q_PROPERTY(bool canRegenerate READ canRegenerate NOTIFY canRegenerateChanged)
    Q_PROPERTY(bool isFreeMode READ isFreeMode NOTIFY isFreeModeChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionModeChanged)
    Q_PROPERTY(int targetCount READ targetCount NOTIFY targetCountChanged)
    Q_PROPERTY(QString selectedCountLine READ selectedCountLine NOTIFY selectedCountLineChanged)
    Q_PROPERTY(bool batchActionsEnabled READ batchActionsEnabled NOTIFY batchActionsEnabledChanged)
    Q_PROPERTY(bool sheetSelectionEnabled READ sheetSelectionEnabled NOTIFY sheetSelectionEnabledChanged)
    Q_PROPERTY(bool dropTargeted READ dropTargeted NOTIFY dropTargetedChanged)
    Q_PROPERTY(bool showsDropHighlight READ showsDropHighlight NOTIFY showsDropHighlightChanged)
    Q_PROPERTY(bool toolsCollapsed READ toolsCollapsed NOTIFY toolsCollapsedChanged)
    Q_PROPERTY(bool galleryPresentation READ galleryPresentation NOTIFY galleryPresentationChanged)
    Q_PROPERTY(bool galleryPresented READ galleryPresented NOTIFY galleryPresentedChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // Null while the sheet is closed.
    Q_PROPERTY(lumerant::QueuePreviewSheetModel *previewSheet READ previewSheet NOTIFY previewSheetChanged)
    Q_PROPERTY(lumerant::QueuePreviewSheetModel *galleryPreviewSheet READ galleryPreviewSheet
                   NOTIFY galleryPreviewSheetChanged)

public:
    // How the job list shows the tasks.
    enum class JobListKind { Gallery, FlatList, RootSections };
    Q_ENUM(JobListKind)

    QueueViewModel(QueueEngine &engine, WorkspaceViewState &state, DesktopActions &desktop, Preferences &preferences,
                   LumerantWorkflow workflow, QueueFileCheck exists, OpenableImageCheck openableImage,
                   QObject *parent = nullptr);
    ~QueueViewModel() override;

    QString languageCode() const;
    void setLanguageCode(const QString &code);
    QueueListModel *groups() { return m_feed.groups(); }
    QueueListModel *sections() { return m_feed.sections(); }
    const QueueFeed &feed() const { return m_feed; }
    JobListKind jobListKind() const;
    int groupCount() const { return int(m_feed.sourceGroups().size()); }
    int thumbSize() const { return m_feed.adaptiveThumbSize(); }
    bool usesPromptOnlyWorkspace() const;
    bool supportsImageInput() const;
    bool showsBatchTools() const;
    QueueHeaderControls header() const;
    QString waitingCount() const;
    QString emptyDescriptionKey() const;
    QString sheetEmptyDescriptionKey() const;
    bool addEnabled() const;
    bool canEdit() const;
    bool canRegenerate() const;
    bool isFreeMode() const;
    bool selectionMode() const;
    int targetCount() const;
    QString selectedCountLine() const;
    bool batchActionsEnabled() const;
    bool sheetSelectionEnabled() const;
    bool dropTargeted() const;
    bool showsDropHighlight() const;
    bool toolsCollapsed() const;
    bool galleryPresentation() const;
    bool galleryPresented() const;
    QString search() const;
    void setSearch(const QString &search);
    QueuePreviewSheetModel *previewSheet() const { return m_previewSheet.get(); }
    QueuePreviewSheetModel *galleryPreviewSheet() const { return m_galleryPreviewSheet.get(); }

    // "Completed 2/4 · Failed 1" in a text language (the view passes `language`, so that its
    // binding follows a change).
    Q_INVOKABLE QString countsLine(int doneCount, int expectedCount, int failureCount, const QString &language) const;
    // What a screen reader reads of a row beside its title: its place in the list, counts, status
    // word and error lines.
    Q_INVOKABLE QString rowDescription(const QString &position, const QString &status, int doneCount, int expectedCount,
                                       int failureCount, const QStringList &errorLines, const QString &language) const;
    // What a screen reader reads of a gallery card's image area: its title and status word.
    Q_INVOKABLE QString cardName(const QString &title, const QString &status, const QString &language) const;
    // What a task's buttons name as the task they act on: its title, or what the prompt-only task is.
    Q_INVOKABLE QString actionSubject(bool isPromptOnly, const QString &title, const QString &language) const;
    // The status word's key and its colours with the badge opacity; `status` is a job status's raw value.
    Q_INVOKABLE lumerant::QueueStatusStyle statusLook(const QString &status) const;
    Q_INVOKABLE QString countsColor(int failureCount) const;
    // What a screen reader reads of a root folder's header in the list: the folder and how many of
    // its images the list shows, joined as the language joins phrases.
    Q_INVOKABLE QString sectionName(const QString &title, int imageCount, const QString &language) const;

    // The keys of the lists and grids (QueueListKeys): where a key moves the current row or card,
    // -1 where the key is not theirs; how many rows a page key moves; which row or card holds the
    // Tab stop.
    Q_INVOKABLE int keyStep(int current, int count, int key, int modifiers, int columns, int pageRows) const;
    Q_INVOKABLE int pageRows(qreal viewHeight, qreal rowHeight) const;
    // How many entries a page key moves in `list`, one of the queue's lists: the entries it shows.
    Q_INVOKABLE int pageEntries(QQuickItem *list) const;
    Q_INVOKABLE bool holdsTabStop(int index, int current, int count) const;

    // Selection.
    Q_INVOKABLE void toggleSelectionMode();
    Q_INVOKABLE void toggleSelection(const QString &path);
    Q_INVOKABLE void toggleRootSelection(const QString &root);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void invertSelection();
    Q_INVOKABLE void excludeSelected();
    Q_INVOKABLE void regenerateSelected();
    // Header.
    Q_INVOKABLE void choosePresentation(bool gallery);
    // The presentation menu's choice: the value of one of header().presentationChoices.
    Q_INVOKABLE void choosePresentationValue(const QString &value);
    Q_INVOKABLE void openGallery();
    Q_INVOKABLE void closeGallery();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void toggleTools();
    Q_INVOKABLE void clearBatch();
    // Rows, root headers and cards.
    Q_INVOKABLE void rowClicked(const QString &sourcePath);
    Q_INVOKABLE void removeSource(const QString &sourcePath);
    Q_INVOKABLE void regenerateSource(const QString &sourcePath);
    Q_INVOKABLE void revealSource(const QString &sourcePath);
    Q_INVOKABLE void removeRoot(const QString &root);
    Q_INVOKABLE void toggleRootCollapsed(const QString &root);
    Q_INVOKABLE void openRootFolder(const QString &root);
    // A card's image area: the panel's opens the workspace's preview, the gallery sheet's its own.
    Q_INVOKABLE void openCard(const QString &sourcePath);
    Q_INVOKABLE void openGalleryCard(const QString &sourcePath);
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE void closeGalleryPreview();
    // Empty state, add button and drops.
    Q_INVOKABLE void emptyStateClicked();
    Q_INVOKABLE void addClicked();
    Q_INVOKABLE void dragOver(bool over);
    Q_INVOKABLE bool drop(const QList<QUrl> &urls);

    // Re-reads the file system; the window calls it on activation.
    Q_INVOKABLE void activate();

Q_SIGNALS:
    void languageChanged();
    void jobListKindChanged();
    void groupCountChanged();
    void thumbSizeChanged();
    void usesPromptOnlyWorkspaceChanged();
    void supportsImageInputChanged();
    void showsBatchToolsChanged();
    void headerChanged();
    void waitingCountChanged();
    void emptyDescriptionKeyChanged();
    void addEnabledChanged();
    void canEditChanged();
    void canRegenerateChanged();
    void isFreeModeChanged();
    void selectionModeChanged();
    void targetCountChanged();
    void selectedCountLineChanged();
    void batchActionsEnabledChanged();
    void sheetSelectionEnabledChanged();
    void dropTargetedChanged();
    void showsDropHighlightChanged();
    void toolsCollapsedChanged();
    void galleryPresentationChanged();
    void galleryPresentedChanged();
    void searchChanged();
    void previewSheetChanged();
    void galleryPreviewSheetChanged();

private:
    // The language a view passes, the engine's where it passes "system" or nothing known.
    AppLanguage textLanguage(const QString &language) const;
    QueueWorkspaceState workspace() const;
    std::optional<SourceTaskGroup> visibleGroup(const QString &sourcePath) const;
    void inputsChanged();
    void engineChanged();
    void refreshPreviews();
    void selectionChanged();
    void previewSelectionChanged();
    std::unique_ptr<QueuePreviewSheetModel> makePreview(const std::optional<QString> &sourcePath);

    QueueEngine &m_engine;
    WorkspaceViewState &m_state;
    Preferences &m_preferences;
    LumerantWorkflow m_workflow;
    QueueDesktopActions m_actions;
    QueueController m_controller;
    QueueFileCheck m_exists;
    QueueFeed m_feed;
    AppLanguage m_language = AppLanguage::en;
    // The gallery sheet's own preview selection.
    std::optional<QString> m_galleryPreviewSelection;
    std::unique_ptr<QueuePreviewSheetModel> m_previewSheet;
    std::unique_ptr<QueuePreviewSheetModel> m_galleryPreviewSheet;
    PropertyChangeNotifier m_notifier{*this, {"previewSheetChanged", "galleryPreviewSheetChanged"}};
};

} // namespace lumerant
