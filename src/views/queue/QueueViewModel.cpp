/*
 * Connects one workspace's queue engine and view state to QML. The constructor first feeds
 * QueueFeed from the preferences, the state and the engine. It then connects the engine's and the
 * state's signals so that later changes go into the feed, and most end in m_notifier.notify(). The
 * read-outs are worked out on each call from workspace(), the state and the feed. The actions pass
 * to QueueController, and the batch ones also pass the feed's visible paths. There are two preview
 * sheets: the workspace's, which follows the state's preview selection, and the gallery sheet's,
 * whose selection this class keeps itself.
 */
#include "views/queue/QueueViewModel.h"

#include <QQuickItem>

#include "base/RawValueEnum.h"
#include "localisation/Localizer.h"
#include "views/queue/QueueEngine.h"
#include "views/queue/QueueListKeys.h"
#include "views/queue/QueueSelection.h"
#include "views/queue/QueueTaskPresentation.h"
#include "views/workspace/WorkspaceViewState.h"

namespace lumerant {

namespace {

// Maps the panel rules' kind onto the enum QML sees. The return after the switch handles a value
// outside the three enumerators, which then shows root sections.
QueueViewModel::JobListKind jobListKindOf(QueueJobListKind kind)
{
    switch (kind) {
    case QueueJobListKind::gallery:
        return QueueViewModel::JobListKind::Gallery;
    case QueueJobListKind::flatList:
        return QueueViewModel::JobListKind::FlatList;
    case QueueJobListKind::rootSections:
        return QueueViewModel::JobListKind::RootSections;
    }
    return QueueViewModel::JobListKind::RootSections;
}

} // namespace

QueueViewModel::QueueViewModel(QueueEngine &engine, WorkspaceViewState &state, DesktopActions &desktop,
                               Preferences &preferences, LumerantWorkflow workflow, QueueFileCheck exists,
                               OpenableImageCheck openableImage, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_state(state)
    , m_preferences(preferences)
    , m_workflow(workflow)
    , m_actions(desktop, std::move(openableImage))
    , m_controller(engine, state, m_actions, workflow)
    , m_exists(exists)
    , m_feed(std::move(exists))
{
    // Runs before anything reads queuePresentation(), so the layout chosen last for this workflow
    // is in the state from the first read. With no stored choice, the state keeps what it had.
    if (const std::optional<QueuePresentation> stored = QueuePanelRules::storedPresentation(m_preferences, m_workflow))
        m_state.setQueuePresentation(*stored);
    // Seeds the feed in place of the first signals: first language, search and collapsed roots,
    // then the engine's inputs and jobs, then the selection and the per-image state.
    m_feed.setLanguage(m_language);
    m_feed.setSearch(m_state.queueSearch());
    m_feed.setCollapsedRoots(m_state.collapsedRoots());
    inputsChanged();
    // The first fill uses setJobs; later job updates reach the feed through applyJobs (see the
    // jobsChanged connection).
    m_feed.setJobs(m_engine.jobs());
    selectionChanged();
    engineChanged();

    connect(&m_engine, &QueueEngine::inputsChanged, this, &QueueViewModel::inputsChanged);
    connect(&m_engine, &QueueEngine::jobsChanged, this, [this] { m_feed.applyJobs(m_engine.jobs()); });
    connect(&m_engine, &QueueEngine::changed, this, &QueueViewModel::engineChanged);
    // Each time the feed builds its lists again, both open preview sheets refresh before QML is
    // notified.
    connect(&m_feed, &QueueFeed::projected, this, [this] {
        refreshPreviews();
        m_notifier.notify();
    });
    connect(&m_state, &WorkspaceViewState::queueSearchChanged, this, [this] { m_feed.setSearch(m_state.queueSearch()); });
    connect(&m_state, &WorkspaceViewState::collapsedRootsChanged, this,
            [this] { m_feed.setCollapsedRoots(m_state.collapsedRoots()); });
    connect(&m_state, &WorkspaceViewState::selectedQueuePathsChanged, this, &QueueViewModel::selectionChanged);
    connect(&m_state, &WorkspaceViewState::queuePreviewSelectionChanged, this,
            &QueueViewModel::previewSelectionChanged);
    // These state values are read only on demand by the getters, so notifying is all they need.
    for (auto signal : {&WorkspaceViewState::selectionModeChanged, &WorkspaceViewState::queueDropTargetedChanged,
                        &WorkspaceViewState::queueToolsCollapsedChanged, &WorkspaceViewState::queuePresentationChanged,
                        &WorkspaceViewState::isQueueGalleryPresentedChanged})
        connect(&m_state, signal, this, [this] { m_notifier.notify(); });
    // Builds the workspace preview sheet for whatever selection the state already holds; with
    // none, the sheet stays null.
    previewSelectionChanged();
    // Called last, after every seed and connection above has run.
    m_notifier.remember();
}

QueueViewModel::~QueueViewModel() = default;

// --- Engine and state ------------------------------------------------------------------------------

QueueWorkspaceState QueueViewModel::workspace() const
{
    return m_controller.workspace();
}

void QueueViewModel::inputsChanged()
{
    // Images are replaced only when the list really differs. Roots are passed on every time.
    const QStringList images = m_engine.images();
    if (images != m_feed.images())
        m_feed.setImages(images);
    m_feed.setRoots(m_engine.queueRoots());
}

void QueueViewModel::engineChanged()
{
    // Shared by the engine's changed signal, by the constructor and by activate(): it pushes
    // per-image data and the selected source, refreshes open sheets, then notifies.
    m_feed.setPerImage(m_engine.perImage());
    m_feed.setSelectedSource(m_engine.selectedSourcePath());
    refreshPreviews();
    m_notifier.notify();
}

void QueueViewModel::refreshPreviews()
{
    // A closed sheet is null and is skipped.
    for (QueuePreviewSheetModel *sheet : {m_previewSheet.get(), m_galleryPreviewSheet.get()}) {
        if (sheet)
            sheet->refresh();
    }
}

void QueueViewModel::selectionChanged()
{
    m_feed.setSelection(m_state.selectedQueuePaths());
    m_notifier.notify();
}

void QueueViewModel::activate()
{
    // Rechecks files in both list models, then runs the engine path so that sheets and properties
    // reflect what the file system shows now.
    m_feed.groups()->recheckFiles();
    m_feed.sections()->recheckFiles();
    engineChanged();
}

QString QueueViewModel::languageCode() const
{
    return rawValue(m_language);
}

void QueueViewModel::setLanguageCode(const QString &code)
{
    const std::optional<AppLanguage> language = fromRawValue<AppLanguage>(code);
    // Unknown codes, "system" and the current language are all ignored, so m_language always stays
    // a concrete language. Sheets that are already open keep the language they were built with,
    // because this method does not rebuild them.
    if (!language || *language == AppLanguage::system || *language == m_language)
        return;
    m_language = *language;
    m_feed.setLanguage(m_language);
    m_notifier.notify();
}

// --- Read-outs -------------------------------------------------------------------------------------

QueueViewModel::JobListKind QueueViewModel::jobListKind() const
{
    return jobListKindOf(QueuePanelRules::jobListKind(workspace(), m_state.queuePresentation(), m_feed.sourceGroups()));
}

bool QueueViewModel::usesPromptOnlyWorkspace() const
{
    return !supportsImageInput();
}

bool QueueViewModel::supportsImageInput() const
{
    return QueuePanelRules::supportsImageInput(workspace());
}

bool QueueViewModel::showsBatchTools() const
{
    return QueuePanelRules::showsBatchTools(workspace(), m_state.queueToolsCollapsed());
}

QueueHeaderControls QueueViewModel::header() const
{
    // The second argument is true when the feed has at least one source group.
    return QueuePanelRules::headerControls(workspace(), !m_feed.sourceGroups().isEmpty(), m_state.queueToolsCollapsed(),
                                           m_state.queuePresentation());
}

QString QueueViewModel::waitingCount() const
{
    return QueueTaskPresentation::waitingCount(m_language, m_engine.standbyCount());
}

QString QueueViewModel::emptyDescriptionKey() const
{
    return QueuePanelRules::panelEmptyState(workspace()).descriptionKey;
}

QString QueueViewModel::sheetEmptyDescriptionKey() const
{
    return QueuePanelRules::sheetEmptyState().descriptionKey;
}

bool QueueViewModel::addEnabled() const { return QueuePanelRules::addEnabled(workspace()); }
// Editing is off for as long as the engine runs.
bool QueueViewModel::canEdit() const { return !m_engine.isRunning(); }
bool QueueViewModel::canRegenerate() const { return QueuePanelRules::showsRegenerate(workspace()); }
bool QueueViewModel::isFreeMode() const { return m_engine.isFreeMode(); }
bool QueueViewModel::selectionMode() const { return m_state.selectionMode(); }

int QueueViewModel::targetCount() const
{
    // QueueSelection::targets works from the selected paths together with the feed's visible
    // paths, and this is its size. The batch tools and the count line both depend on it.
    return int(QueueSelection::targets(m_state.selectedQueuePaths(), m_feed.visibleQueuePaths()).size());
}

QString QueueViewModel::selectedCountLine() const
{
    return QueueTaskPresentation::selectedCountLine(m_language, targetCount());
}

bool QueueViewModel::batchActionsEnabled() const
{
    return QueuePanelRules::batchActionEnabled(workspace(), targetCount());
}

bool QueueViewModel::sheetSelectionEnabled() const { return QueuePanelRules::sheetSelectionEnabled(workspace()); }
bool QueueViewModel::dropTargeted() const { return m_state.queueDropTargeted(); }

bool QueueViewModel::showsDropHighlight() const
{
    return QueuePanelRules::showsDropHighlight(workspace(), m_state.queueDropTargeted());
}

bool QueueViewModel::toolsCollapsed() const { return m_state.queueToolsCollapsed(); }
bool QueueViewModel::galleryPresentation() const { return m_state.galleryPresentation(); }
bool QueueViewModel::galleryPresented() const { return m_state.isQueueGalleryPresented(); }
QString QueueViewModel::search() const { return m_state.queueSearch(); }
void QueueViewModel::setSearch(const QString &search) { m_state.setQueueSearch(search); }

AppLanguage QueueViewModel::textLanguage(const QString &language) const
{
    // An unknown string falls back to m_language, and so does "system". For example, passing
    // "system" yields m_language, never AppLanguage::system.
    const AppLanguage text = fromRawValue<AppLanguage>(language).value_or(m_language);
    return text == AppLanguage::system ? m_language : text;
}

QString QueueViewModel::countsLine(int doneCount, int expectedCount, int failureCount, const QString &language) const
{
    // The status is fixed at waiting, so only the three counts change the text.
    return QueueTaskPresentation::countsLine(textLanguage(language), {JobStatus::waiting, doneCount, expectedCount, failureCount});
}

QString QueueViewModel::rowDescription(const QString &position, const QString &status, int doneCount, int expectedCount,
                                       int failureCount, const QStringList &errorLines, const QString &language) const
{
    // A status raw value that does not parse is treated as waiting; the same fallback applies in
    // cardName and statusLook.
    const QueueGroupMetrics metrics{fromRawValue<JobStatus>(status).value_or(JobStatus::waiting), doneCount, expectedCount,
                                    failureCount};
    return QueueTaskPresentation::rowDescription(textLanguage(language), position, metrics, errorLines);
}

QString QueueViewModel::cardName(const QString &title, const QString &status, const QString &language) const
{
    return QueueTaskPresentation::cardName(textLanguage(language), title,
                                           fromRawValue<JobStatus>(status).value_or(JobStatus::waiting));
}

QString QueueViewModel::actionSubject(bool isPromptOnly, const QString &title, const QString &language) const
{
    return QueueTaskPresentation::actionSubject(textLanguage(language), isPromptOnly, title);
}

QueueStatusStyle QueueViewModel::statusLook(const QString &status) const
{
    return QueueTaskPresentation::statusStyle(fromRawValue<JobStatus>(status).value_or(JobStatus::waiting));
}

QString QueueViewModel::countsColor(int failureCount) const
{
    // Only the failure count is passed, so the colour depends on it alone.
    return queueColorName(QueueTaskPresentation::countsColor({JobStatus::waiting, 0, 0, failureCount}));
}

QString QueueViewModel::sectionName(const QString &title, int imageCount, const QString &language) const
{
    return QueueTaskPresentation::sectionName(textLanguage(language), title, imageCount);
}

int QueueViewModel::keyStep(int current, int count, int key, int modifiers, int columns, int pageRows) const
{
    return QueueListKeys::step(current, count, key, modifiers, columns, pageRows);
}

int QueueViewModel::pageRows(qreal viewHeight, qreal rowHeight) const
{
    return QueueListKeys::pageRows(viewHeight, rowHeight);
}

int QueueViewModel::pageEntries(QQuickItem *list) const
{
    // Returns 1 when there is no list or content item, so a page key still moves by one entry.
    const auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return 1;
    // The entries the list has made, in its content's coordinates; one waiting in the pool for
    // reuse is hidden.
    QList<QueueListKeys::Extent> laidOut;
    // Hidden children are left out, so only entries placed in the list count.
    for (const QQuickItem *entry : content->childItems()) {
        if (entry->isVisible())
            laidOut.append({entry->y(), entry->height()});
    }
    // The visible window runs from contentY to contentY plus the list's height. For example,
    // contentY 400 and height 300 give 400 to 700, and the count comes from the visible entries
    // measured against that range.
    const qreal top = list->property("contentY").toReal();
    return QueueListKeys::pageEntries(laidOut, top, top + list->height());
}

bool QueueViewModel::holdsTabStop(int index, int current, int count) const
{
    // Only the index equal to QueueListKeys::entry(current, count) takes the Tab stop, so each
    // list has one.
    return index == QueueListKeys::entry(current, count);
}

// --- Actions ---------------------------------------------------------------------------------------

void QueueViewModel::toggleSelectionMode() { m_controller.setSelectionMode(!m_state.selectionMode()); }
void QueueViewModel::toggleSelection(const QString &path) { m_controller.toggleSelection(path); }
// The batch operations act on the paths the feed shows now, not on every queued path.
void QueueViewModel::selectAll() { m_controller.selectAll(m_feed.visibleQueuePaths()); }
void QueueViewModel::invertSelection() { m_controller.invertSelection(m_feed.visibleQueuePaths()); }
void QueueViewModel::excludeSelected() { m_controller.excludeSelected(m_feed.visibleQueuePaths()); }
void QueueViewModel::regenerateSelected() { m_controller.regenerateSelected(m_feed.visibleQueuePaths()); }

void QueueViewModel::toggleRootSelection(const QString &root)
{
    // The path is standardised before it is compared. The loop does not stop at a match, so every
    // group with that root is toggled.
    const QString wanted = standardizedQueuePath(root);
    for (const QueueRootGroup &group : m_feed.rootGroups()) {
        if (group.root == wanted)
            m_controller.toggleRootSelection(group);
    }
}

void QueueViewModel::choosePresentation(bool gallery)
{
    // The state changes first, then its resulting presentation is stored under this workflow,
    // which is where the constructor reads it back from.
    m_state.setGalleryPresentation(gallery);
    QueuePanelRules::storePresentation(m_preferences, m_workflow, m_state.queuePresentation());
}

void QueueViewModel::choosePresentationValue(const QString &value)
{
    // Any value other than "gallery" or "list" is ignored.
    if (value == QLatin1String("gallery") || value == QLatin1String("list"))
        choosePresentation(value == QLatin1String("gallery"));
}

void QueueViewModel::openGallery()
{
    // Does nothing when the feed has no source groups, so an empty gallery sheet never opens.
    if (!m_feed.sourceGroups().isEmpty())
        m_state.setQueueGalleryPresented(true);
}

void QueueViewModel::closeGallery()
{
    // The gallery's own preview closes before the gallery itself.
    closeGalleryPreview();
    m_state.setQueueGalleryPresented(false);
}

void QueueViewModel::rescan() { m_controller.rescan(); }
void QueueViewModel::toggleTools() { m_state.setQueueToolsCollapsed(!m_state.queueToolsCollapsed()); }
void QueueViewModel::clearBatch() { m_controller.clearBatch(); }
void QueueViewModel::rowClicked(const QString &sourcePath) { m_controller.rowClicked(sourcePath); }
void QueueViewModel::removeSource(const QString &sourcePath) { m_controller.removeSource(sourcePath); }
void QueueViewModel::regenerateSource(const QString &sourcePath) { m_controller.regenerateSource(sourcePath); }
void QueueViewModel::revealSource(const QString &sourcePath) { m_controller.revealSource(sourcePath); }
void QueueViewModel::removeRoot(const QString &root) { m_controller.removeRoot(root); }
void QueueViewModel::toggleRootCollapsed(const QString &root) { m_controller.toggleRootCollapsed(root); }
void QueueViewModel::openRootFolder(const QString &root) { m_controller.openRootFolder(root); }

std::optional<SourceTaskGroup> QueueViewModel::visibleGroup(const QString &sourcePath) const
{
    // Compares standardised paths and returns the first visible group that matches; a source that
    // is filtered out or missing gives nullopt.
    const QString wanted = standardizedQueuePath(sourcePath);
    for (const SourceTaskGroup &group : m_feed.sourceGroups()) {
        if (group.sourcePath == wanted)
            return group;
    }
    return std::nullopt;
}

void QueueViewModel::openCard(const QString &sourcePath)
{
    // A path that is not visible now is ignored.
    if (const std::optional<SourceTaskGroup> group = visibleGroup(sourcePath))
        m_controller.cardOpened(*group);
}

void QueueViewModel::openGalleryCard(const QString &sourcePath)
{
    const std::optional<SourceTaskGroup> group = visibleGroup(sourcePath);
    if (!group)
        return;
    // A copy goes to the controller, which may change it. When the copy comes back unchanged, the
    // sheet is neither rebuilt nor signalled.
    std::optional<QString> selection = m_galleryPreviewSelection;
    m_controller.cardOpened(*group, selection);
    if (selection == m_galleryPreviewSelection)
        return;
    m_galleryPreviewSelection = selection;
    // When the controller clears the selection, makePreview returns null and the gallery preview
    // closes.
    m_galleryPreviewSheet = makePreview(selection);
    Q_EMIT galleryPreviewSheetChanged();
}

// Only the state changes here. The workspace sheet follows through previewSelectionChanged once
// the state emits queuePreviewSelectionChanged.
void QueueViewModel::closePreview() { m_state.dismissQueuePreview(); }

void QueueViewModel::closeGalleryPreview()
{
    // Does nothing when the preview is already closed, so QML gets no extra signal.
    if (!m_galleryPreviewSelection)
        return;
    m_galleryPreviewSelection.reset();
    m_galleryPreviewSheet.reset();
    Q_EMIT galleryPreviewSheetChanged();
}

void QueueViewModel::previewSelectionChanged()
{
    // Always builds a new sheet, even for the same path, and always emits.
    m_previewSheet = makePreview(m_state.queuePreviewSelection());
    Q_EMIT previewSheetChanged();
}

std::unique_ptr<QueuePreviewSheetModel> QueueViewModel::makePreview(const std::optional<QString> &sourcePath)
{
    // Null stands for a closed sheet in the QML properties.
    if (!sourcePath)
        return nullptr;
    // The sheet takes the engine, feed, actions, file check and the current language at creation,
    // and keeps the language from then on.
    return std::make_unique<QueuePreviewSheetModel>(m_engine, m_feed, m_actions, *sourcePath, m_exists,
                                                    Localizer::tableText(QStringLiteral("generatedSource"), m_language),
                                                    m_language);
}

void QueueViewModel::emptyStateClicked() { m_controller.emptyStateClicked(); }
void QueueViewModel::addClicked() { m_controller.addClicked(); }
void QueueViewModel::dragOver(bool over) { m_controller.dragOver(over); }
// Returns whatever the controller reports for the drop.
bool QueueViewModel::drop(const QList<QUrl> &urls) { return m_controller.drop(urls); }

} // namespace lumerant
