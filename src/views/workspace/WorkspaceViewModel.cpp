/*
 * Backs a workflow's workspace page in QML. It reads the shared BatchViewModel engine and the
 * page's WorkspaceViewState, turns them into panel choices, text keys, symbols, menus and enabled
 * flags, and passes user actions back to the engine. The constructor fills in defaults for the
 * injected services, builds the queue adapter and the queue view model, connects engine,
 * view-state and preference signals, and runs a first refresh. refresh recomputes the source
 * groups, the shown results, whether the original can be opened and whether a restore is offered,
 * then tells the notifier. Menus reach QML as lists of maps.
 */
#include "views/workspace/WorkspaceViewModel.h"

#include <algorithm>

#include <QFileInfo>
#include <QVariantMap>

#include "base/Clock.h"
#include "base/Preferences.h"
#include "base/RawValueEnum.h"
#include "engine/AIDataConsentStore.h"
#include "engine/BatchViewModel.h"
#include "localisation/Localizer.h"
#include "views/queue/BatchQueueEngine.h"
#include "views/common/ImageFiles.h"
#include "views/workspace/PromptComposerRules.h"
#include "views/queue/QueueViewModel.h"
#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

namespace {

WorkspaceServices completed(WorkspaceServices services)
{
    // Each default applies only when that service is unset, so services supplied by the caller are
    // kept.
    if (!services.openableImage)
        services.openableImage = ImageFiles::isOpenableImageFile;
    if (!services.fileExists)
        services.fileExists = isExistingRegularFile;
    if (!services.promptTaskTitle)
        services.promptTaskTitle = [&preferences = services.preferences] {
            return Localizer::textFor(preferences, QStringLiteral("generatedSource"));
        };
    return services;
}

QStringList localPaths(const QList<QUrl> &urls)
{
    // A non-file URL gives an empty path here, since toLocalFile returns an empty string for it.
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

// A whole decimal number with an optional sign and nothing around it.
std::optional<qint64> parsedInteger(const QString &text)
{
    // " 7" and "7 " are refused, "+7" gives 7, and "9223372036854775808" overflows, so ok is false
    // and no value is returned.
    if (text.isEmpty() || text != text.trimmed())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

QVariantList forView(const QList<WorkspaceMenuEntry> &entries)
{
    QVariantList list;
    for (const WorkspaceMenuEntry &entry : entries) {
        // The keys mirror the WorkspaceMenuEntry fields, so QML reads entry.action, entry.titleKey
        // and so on.
        list.append(QVariantMap{{QStringLiteral("action"), entry.action},
                                {QStringLiteral("titleKey"), entry.titleKey},
                                {QStringLiteral("symbol"), entry.symbol},
                                {QStringLiteral("checked"), entry.checked},
                                {QStringLiteral("section"), entry.section},
                                {QStringLiteral("sectionKey"), entry.sectionKey}});
    }
    return list;
}

// An entry of a menu without sections or symbols.
WorkspaceMenuEntry choice(const QString &action, const QString &titleKey, bool checked)
{
    // No symbol, section 0 and no section key.
    return {action, titleKey, {}, checked, 0, {}};
}

// A mode action is this prefix followed by the mode's raw value, and chooseModeAction parses it
// back.
const QString modeActionPrefix = QStringLiteral("mode:");
const QString controlledAction = QStringLiteral("controlled");
const QString freeWorkflowAction = QStringLiteral("freeWorkflow");

} // namespace

WorkspaceViewModel::WorkspaceViewModel(BatchViewModel &engine, GenerationConcurrencySettings &concurrency,
                                       DesktopActions &desktop, WorkspaceServices services, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_concurrency(concurrency)
    , m_services(completed(std::move(services)))
    , m_desktop(desktop)
    , m_actions(desktop, m_services.openableImage)
    , m_queueEngine(std::make_unique<BatchQueueEngine>(engine))
    , m_queue(std::make_unique<QueueViewModel>(*m_queueEngine, m_state, desktop, m_services.preferences, engine.workflow(),
                                               m_services.fileExists, m_services.openableImage))
{
    // A new batch or source starts at its first result; connected first so that the refresh
    // below already clamps against the new list.
    connect(&m_engine, &BatchViewModel::currentPreviewBatchIDChanged, this, &WorkspaceViewModel::resetResultIndex);
    connect(&m_engine, &BatchViewModel::selectedSourcePathChanged, this, &WorkspaceViewModel::resetResultIndex);
    // Any engine change rebuilds every derived value.
    connect(&m_engine, &BatchViewModel::changed, this, &WorkspaceViewModel::refresh);
    // A new result index changes only the shown results, so the groups are not rebuilt.
    connect(&m_state, &WorkspaceViewState::selectedResultIndexChanged, this, [this] {
        computeResults();
        m_notifier.notify();
    });
    // Passed on as it comes and kept out of the refresh's comparison: a viewer that takes focus as
    // it loads must not make the binding that chose that viewer run again while it is being set.
    connect(&m_state, &WorkspaceViewState::sourceWorkspaceFocusedChanged, this, &WorkspaceViewModel::sourceWorkspaceFocusedChanged);
    // Nothing is recomputed here; the change is only announced.
    connect(&m_state, &WorkspaceViewState::promptEditorFocusedChanged, this, [this] { m_notifier.notify(); });
    // The search filters the source groups, so they must be rebuilt.
    connect(&m_state, &WorkspaceViewState::queueSearchChanged, this, &WorkspaceViewModel::refresh);
    // The counters and the prompt-only task's title are worded in the interface language.
    connect(&m_services.preferences, &Preferences::changed, this, [this](const QString &key) {
        // Only the language preference triggers a refresh; other keys are ignored.
        if (key == AppLanguages::preferenceKey)
            refresh();
    });
    refresh();
    m_notifier.remember();
}

WorkspaceViewModel::~WorkspaceViewModel() = default;

void WorkspaceViewModel::activate()
{
    // Refreshes before the queue activates, so the workspace is current when the page shows.
    refresh();
    m_queue->activate();
}

LumerantWorkflow WorkspaceViewModel::workflow() const
{
    return m_engine.workflow();
}

bool WorkspaceViewModel::isFreeMode() const
{
    return m_engine.isFreeMode();
}

// --- View state ----------------------------------------------------------------------------------

void WorkspaceViewModel::setSelectedResultIndex(int index)
{
    m_state.setSelectedResultIndex(index);
}

void WorkspaceViewModel::resetResultIndex()
{
    setSelectedResultIndex(0);
}

void WorkspaceViewModel::setSourceWorkspaceFocused(bool focused)
{
    m_state.setSourceWorkspaceFocused(focused);
}

void WorkspaceViewModel::setPromptEditorFocused(bool focused)
{
    m_state.setPromptEditorFocused(focused);
}

void WorkspaceViewModel::setQueueSearch(const QString &text)
{
    m_state.setQueueSearch(text);
}

double WorkspaceViewModel::contentWidth(double availableWidth)
{
    // Takes 36 off for margins, never below 1 and never above 1280: 100 gives 64, 20 gives 1 and
    // 2000 gives 1280.
    return std::min(std::max(availableWidth - 36.0, 1.0), 1280.0);
}

// --- Panels and composer keys --------------------------------------------------------------------

bool WorkspaceViewModel::usesPromptOnlyWorkspace() const
{
    // Face swap in free mode uses the prompt-only layout; product model never does, even in free
    // mode.
    switch (workflow()) {
    case LumerantWorkflow::promptOnly:
        return true;
    case LumerantWorkflow::faceSwap:
        return isFreeMode();
    case LumerantWorkflow::productModel:
        return false;
    }
    // Reached only for a workflow value outside the listed cases.
    return false;
}

WorkspaceViewModel::PreviewPanel WorkspaceViewModel::previewPanel() const
{
    return usesPromptOnlyWorkspace() ? PreviewPanel::PromptResultViewer : PreviewPanel::SourceComparisonViewer;
}

WorkspaceViewModel::ContextPanel WorkspaceViewModel::contextPanel() const
{
    if (usesPromptOnlyWorkspace())
        return ContextPanel::PromptModePanel;
    // In a source workflow, product model in free mode gets its own context panel; every other
    // case gets the reference panel.
    return settingsFreeForm() ? ContextPanel::ProductFreeContextPanel : ContextPanel::SourceReferencePanel;
}

WorkspaceViewModel::OptionsPanel WorkspaceViewModel::optionsPanel() const
{
    return usesPromptOnlyWorkspace() ? OptionsPanel::PromptOptionsPanel : OptionsPanel::SourceSettingsPanel;
}

QString WorkspaceViewModel::workflowDescriptionKey() const
{
    switch (workflow()) {
    case LumerantWorkflow::promptOnly:
        return QStringLiteral("workflow_promptOnlyDescription");
    case LumerantWorkflow::faceSwap:
        return isFreeMode() ? QStringLiteral("workflow_faceSwapFreeDescription")
                            : QStringLiteral("workflow_faceSwapDescription");
    case LumerantWorkflow::productModel:
        return isFreeMode() ? QStringLiteral("workflow_productModelFreeDescription")
                            : QStringLiteral("workflow_productModelDescription");
    }
    return {};
}

QString WorkspaceViewModel::workflowModeHelpKey() const
{
    return settingsFreeForm() ? QStringLiteral("freeProductWorkflowModeHelp") : QStringLiteral("workflowModeHelp");
}

QString WorkspaceViewModel::promptComposerTitleKey() const
{
    return PromptComposerRules::promptComposerTitleKey(workflow(), isFreeMode());
}

QString WorkspaceViewModel::promptComposerHintKey() const
{
    // Sources count as present when the engine holds any images.
    return PromptComposerRules::promptComposerHintKey(workflow(), isFreeMode(), !m_engine.images().isEmpty());
}

// --- Settings panels -----------------------------------------------------------------------------

bool WorkspaceViewModel::settingsFreeForm() const
{
    return workflow() == LumerantWorkflow::productModel && isFreeMode();
}

bool WorkspaceViewModel::keepIdentityEnabled() const
{
    // Needs at least one reference and no run in progress; the attribute controls additionally
    // need maintainReference on.
    return !m_engine.referenceImages().isEmpty() && !m_engine.isRunning();
}

bool WorkspaceViewModel::referenceAttributesEnabled() const
{
    return keepIdentityEnabled() && m_engine.maintainReference();
}

bool WorkspaceViewModel::showsProductRows() const
{
    return workflow() == LumerantWorkflow::productModel;
}

bool WorkspaceViewModel::variationMenuEnabled() const
{
    return !m_engine.isRunning();
}

bool WorkspaceViewModel::variationAcceptanceEnabled() const
{
    // Besides being idle, a source must be selected.
    return !m_engine.isRunning() && m_engine.selectedSourceURL().has_value();
}

QString WorkspaceViewModel::strictTitleKey() const
{
    return workflow() == LumerantWorkflow::faceSwap ? QStringLiteral("faceStrict") : QStringLiteral("strict");
}

QString WorkspaceViewModel::strictHelpKey() const
{
    return workflow() == LumerantWorkflow::faceSwap ? QStringLiteral("faceStrictHelp") : QStringLiteral("strictHelp");
}

bool WorkspaceViewModel::strictEnabled() const
{
    return !m_engine.images().isEmpty() && !m_engine.isRunning();
}

bool WorkspaceViewModel::commerceSuiteEnabled() const
{
    return !m_engine.isRunning();
}

QVariantList WorkspaceViewModel::variationMenu() const
{
    QList<WorkspaceMenuEntry> entries;
    // One entry per profile in allCases order, checked on the engine's current profile; the action
    // is the raw value that chooseVariationProfile parses back.
    for (const ProductModelVariationProfile profile : allCases<ProductModelVariationProfile>())
        entries.append(choice(rawValue(profile), VariationProfiles::titleKey(profile), profile == m_engine.variationProfile()));
    return forView(entries);
}

void WorkspaceViewModel::chooseVariationProfile(const QString &raw)
{
    // An unknown raw value is ignored.
    if (const auto profile = fromRawValue<ProductModelVariationProfile>(raw))
        m_engine.setVariationProfile(*profile);
}

// --- Reference panel ---------------------------------------------------------------------------

void WorkspaceViewModel::addReferenceClicked()
{
    m_engine.chooseReferences();
}

void WorkspaceViewModel::referenceAreaClicked()
{
    // Clicking the area opens the chooser only when it is empty and no run is in progress; the add
    // button always forwards.
    if (m_engine.referenceImages().isEmpty() && !m_engine.isRunning())
        m_engine.chooseReferences();
}

void WorkspaceViewModel::clearReferences()
{
    m_engine.clearReferences();
}

bool WorkspaceViewModel::dropReferences(const QList<QUrl> &urls)
{
    if (m_engine.isRunning())
        return false;
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        // Web addresses, folders, pipes and devices never reach the image decoder.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.append(url);
    }
    // When nothing usable was dropped, the engine is not touched.
    if (files.isEmpty())
        return false;
    const QList<QUrl> before = m_engine.referenceImages();
    m_engine.addReferences(files);
    // True only if at least one URL not present before is now a reference, so dropping files that
    // are all already there gives false.
    return std::any_of(m_engine.referenceImages().begin(), m_engine.referenceImages().end(),
                       [&before](const QUrl &url) { return !before.contains(url); });
}

// --- Consent dialog ------------------------------------------------------------------------------

void WorkspaceViewModel::acceptConsent()
{
    // Consent is stored with the wall-clock time before the pending action runs.
    AIDataConsentStore(m_services.preferences).accept(m_services.clock.wallNow());
    // Read before the disclosure is hidden. It then decides between regenerating the pending
    // sources with their count override and starting the batch.
    const std::optional<BatchViewModel::PendingRegeneration> pending = m_engine.pendingRegeneration();
    m_engine.setShowAIDataDisclosure(false);
    if (pending)
        m_engine.regenerateSources(pending->paths, pending->countOverride);
    else
        m_engine.start();
}

void WorkspaceViewModel::declineConsent()
{
    m_engine.setShowAIDataDisclosure(false);
    // Declining drops the pending regeneration, so a later consent will not run it; nothing
    // starts.
    m_engine.clearPendingRegeneration();
}

// --- Toolbar -------------------------------------------------------------------------------------

QString WorkspaceViewModel::toolbarTitleKey() const
{
    // The key is the prefix followed by the workflow's raw value.
    return QStringLiteral("workflow_") + rawValue(workflow());
}

QString WorkspaceViewModel::toolbarSymbol() const
{
    switch (workflow()) {
    case LumerantWorkflow::promptOnly:
        return QStringLiteral("text.badge.plus");
    case LumerantWorkflow::faceSwap:
        return QStringLiteral("face.smiling.inverse");
    case LumerantWorkflow::productModel:
        return QStringLiteral("person.crop.rectangle.stack");
    }
    return {};
}

bool WorkspaceViewModel::setupEnabled() const
{
    return !m_engine.isRunning();
}

bool WorkspaceViewModel::openOutputEnabled() const
{
    return !m_engine.outputLocation().isEmpty();
}

void WorkspaceViewModel::chooseOutput()
{
    // Ignored during a run.
    if (!m_engine.isRunning())
        m_engine.requestOutputLocation();
}

void WorkspaceViewModel::openOutput()
{
    m_engine.revealOutput();
}

bool WorkspaceViewModel::inputSlotActive() const
{
    return !usesPromptOnlyWorkspace();
}

QString WorkspaceViewModel::inputTitleKey() const
{
    return m_engine.images().isEmpty() ? QStringLiteral("selectImages") : QStringLiteral("addMore");
}

void WorkspaceViewModel::chooseInput()
{
    m_engine.chooseItems();
}

QString WorkspaceViewModel::subfoldersSymbol() const
{
    return m_engine.includeSubfolders() ? QStringLiteral("folder.fill") : QStringLiteral("folder");
}

void WorkspaceViewModel::toggleSubfolders()
{
    m_engine.setIncludeSubfolders(!m_engine.includeSubfolders());
    // The source list is rebuilt only when idle; during a run only the flag changes.
    if (!m_engine.isRunning())
        m_engine.rebuildSources(false);
}

void WorkspaceViewModel::restore()
{
    m_engine.restore();
}

QString WorkspaceViewModel::modeSymbol() const
{
    // Prompt-only shows the generation mode's symbol; source workflows show whether free or
    // controlled mode is on.
    if (workflow() == LumerantWorkflow::promptOnly)
        return m_engine.mode() == GenerationMode::anime ? QStringLiteral("paintbrush.pointed.fill")
                                                         : QStringLiteral("wand.and.stars");
    return isFreeMode() ? QStringLiteral("wand.and.stars") : QStringLiteral("slider.horizontal.3");
}

QString WorkspaceViewModel::modeTitleKey() const
{
    return workflow() == LumerantWorkflow::promptOnly ? QStringLiteral("mode") : QStringLiteral("workflowMode");
}

QString WorkspaceViewModel::modeValueKey() const
{
    // A source workflow in free mode shows the free label instead of the generation mode it keeps.
    if (workflow() != LumerantWorkflow::promptOnly && isFreeMode())
        return QStringLiteral("freeWorkflowModeShort");
    return rawValue(m_engine.mode());
}

bool WorkspaceViewModel::modeHighlighted() const
{
    return workflow() == LumerantWorkflow::promptOnly || isFreeMode();
}

QList<WorkspaceMenuEntry> WorkspaceViewModel::modeMenu() const
{
    QList<WorkspaceMenuEntry> entries;
    // Prompt-only offers just anime and free as flat choices, with no sections.
    if (workflow() == LumerantWorkflow::promptOnly) {
        for (const GenerationMode mode : {GenerationMode::anime, GenerationMode::free})
            entries.append(choice(modeActionPrefix + rawValue(mode), rawValue(mode), mode == m_engine.mode()));
        return entries;
    }
    const QString workflowModeKey = QStringLiteral("workflowMode");
    // Two workflow-mode entries in section 0, never checked. The generation modes follow in
    // section 1, checked only in controlled mode.
    entries.append({controlledAction, QStringLiteral("controlledModeShort"), QStringLiteral("slider.horizontal.3"),
                    false, 0, workflowModeKey});
    entries.append({freeWorkflowAction, QStringLiteral("freeWorkflowModeShort"), QStringLiteral("wand.and.stars"),
                    false, 0, workflowModeKey});
    for (const GenerationMode mode : GenerationModes::selectableCases()) {
        const bool checked = !isFreeMode() && mode == m_engine.mode();
        entries.append({modeActionPrefix + rawValue(mode), rawValue(mode), {}, checked, 1, QStringLiteral("mode")});
    }
    return entries;
}

QVariantList WorkspaceViewModel::modeMenuForView() const
{
    return forView(modeMenu());
}

void WorkspaceViewModel::chooseModeAction(const QString &action)
{
    // These two actions only switch free mode and leave the generation mode as it is.
    if (action == controlledAction || action == freeWorkflowAction) {
        m_engine.setIsFreeMode(action == freeWorkflowAction);
        return;
    }
    if (!action.startsWith(modeActionPrefix))
        return;
    // The text after the prefix is parsed: "mode:anime" gives anime, and an unknown value is
    // ignored.
    const std::optional<GenerationMode> mode = fromRawValue<GenerationMode>(QStringView(action).sliced(modeActionPrefix.size()));
    if (!mode)
        return;
    // In the source workflows a mode is a controlled mode: leaving free mode comes first.
    if (workflow() != LumerantWorkflow::promptOnly)
        m_engine.setIsFreeMode(false);
    m_engine.setMode(*mode);
}

QStringList WorkspaceViewModel::countOptions() const
{
    // Options run from 1 to the limit, which customer safe mode selects.
    const qint64 limit = m_engine.customerSafeMode() ? BatchViewModel::safePerImageLimit
                                                     : BatchViewModel::advancedPerImageLimit;
    QStringList options;
    for (qint64 n = 1; n <= limit; ++n)
        options.append(QString::number(n));
    return options;
}

QString WorkspaceViewModel::countText() const
{
    return QString::number(m_engine.perImage());
}

void WorkspaceViewModel::setCountText(const QString &text)
{
    // Unparsable text leaves the count unchanged. No range check happens here, so a parsed 0 or
    // 500 is passed on as it is.
    if (const std::optional<qint64> count = parsedInteger(text))
        m_engine.setPerImage(*count);
}

QString WorkspaceViewModel::ratioTitleKey() const
{
    return m_engine.usesCommerceSuite() ? QStringLiteral("commercePlatform") : QStringLiteral("ratio");
}

QString WorkspaceViewModel::ratioText() const
{
    return rawValue(m_engine.ratio());
}

void WorkspaceViewModel::setRatioText(const QString &raw)
{
    // An unknown raw value is ignored.
    if (const auto ratio = fromRawValue<AspectRatioOption>(raw))
        m_engine.setRatio(*ratio);
}

QVariantList WorkspaceViewModel::platformMenu() const
{
    QList<WorkspaceMenuEntry> entries;
    for (const CommercePlatform platform : allCases<CommercePlatform>())
        entries.append(choice(rawValue(platform), CommercePlatforms::titleKey(platform), platform == m_engine.commercePlatform()));
    return forView(entries);
}

void WorkspaceViewModel::choosePlatform(const QString &raw)
{
    // An unknown raw value is ignored.
    if (const auto platform = fromRawValue<CommercePlatform>(raw))
        m_engine.setCommercePlatform(*platform);
}

// --- Refresh -------------------------------------------------------------------------------------

void WorkspaceViewModel::refresh()
{
    // Groups are built from the local source paths, all jobs, the trimmed search and the localized
    // prompt-only title.
    m_sourceGroups = QueueProjection::sourceGroups(localPaths(m_engine.images()), m_engine.jobs(),
                                                   QueueProjection::trimmedSearch(m_state.queueSearch()),
                                                   m_services.promptTaskTitle());
    computeResults();
    // Recomputed on each refresh, because the selected source or the file on disk may have
    // changed.
    m_originalOpenable = originalPasses(selectedOriginalPath());
    const Persistence &persistence = m_engine.persistence();
    // A snapshot for this workflow or the shared active.json counts, but restore is offered only
    // while the engine holds no jobs.
    const bool hasSnapshot = persistence.hasBoundedRegularFile(QStringLiteral("active-%1.json").arg(rawValue(workflow())))
        || persistence.hasBoundedRegularFile(QStringLiteral("active.json"));
    m_restoreOffered = hasSnapshot && m_engine.jobs().isEmpty();
    m_notifier.notify();
}

} // namespace lumerant
