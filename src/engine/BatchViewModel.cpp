/*
 * Holds one workflow's batch state for the screens: the queue's inputs, the generation settings,
 * the job list and the notices, each published through its own signal. Every setter goes through
 * assign, which ignores an equal value, emits the member's signal and then announceChange(). Draft
 * settings also call scheduleDraftSave. The constructor fills in any backend or subject resolver
 * that was not supplied, sets the workflow's starting mode and flags, and enables draft
 * persistence only after that. Derived values such as promptOnly, effectiveRatio and outputFolder
 * are computed from these members and the preferences on each read.
 */
#include "engine/BatchViewModel.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "base/Preferences.h"
#include "base/Random.h"
#include "engine/AIDataConsentStore.h"
#include "engine/EngineDesktop.h"
#include "engine/GenerationBackend.h"
#include "engine/GenerationNotificationManager.h"
#include "engine/PromptSubjectResolving.h"
#include "library/LibraryStore.h"
#include "library/OutputLocationSafety.h"
#include "localisation/Localizer.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/LumerantServiceSession.h"
#include "service/NetworkHttpTransport.h"

namespace lumerant {

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

BatchViewModel::BatchViewModel(LibraryStore &library, LumerantWorkflow workflow, Persistence persistence, LocalSignOut &signOut,
                               AccountStatusRefresher &accountStatus, BatchEngineServices services, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_workflow(workflow)
    , m_persistence(persistence)
    , m_services(std::move(services))
    , m_signOut(signOut)
    , m_accountStatus(accountStatus)
    , m_clock(m_services.clock)
    , m_preferences(m_services.preferences)
    , m_persistenceWriter(persistence)
{
    // The engine's own client and resolver: private sessions of their own, the shared headers and
    // gate, and the consent as this engine's preferences record it.
    Preferences *preferences = &m_preferences;
    // The consent is read anew from this engine's preferences on each call, so a later accept or
    // revoke applies without rebuilding the client or resolver.
    const auto consent = [preferences] { return AIDataConsentStore(*preferences).hasCurrentConsent(); };
    // An empty base URL in the services means the configuration's default.
    const QUrl baseURL = m_services.baseURL.isEmpty() ? LumerantServiceConfiguration::baseURL() : m_services.baseURL;
    // When no transport is supplied, each call makes a new NetworkHttpTransport, so the backend
    // and the resolver below get separate ones.
    const auto transport = [this]() -> std::shared_ptr<HttpTransport> {
        if (m_services.transport)
            return m_services.transport;
        return std::make_shared<NetworkHttpTransport>(m_clock);
    };
    // A supplied backend is used as is. Only when none is given does the engine own one:
    // m_ownBackend keeps it alive while m_services.backend points at it.
    if (!m_services.backend) {
        LumerantServiceClient client(baseURL, transport(), &m_services.session, &m_services.gate, consent);
        m_ownBackend = std::make_unique<ServiceGenerationBackend>(std::move(client));
        m_services.backend = m_ownBackend.get();
    }
    if (!m_services.subjectResolver) {
        PromptSubjectResolver resolver(baseURL, transport(), &m_services.session, &m_services.gate, consent);
        m_ownSubjectResolver = std::make_unique<ServiceSubjectResolver>(std::move(resolver));
        m_services.subjectResolver = m_ownSubjectResolver.get();
    }
    // promptOnly starts in anime mode without a reference. faceSwap starts in model mode and
    // productModel in modelAndBackground, both strict, with the reference and the face on. The
    // starting mode is recorded as the mode free mode returns to.
    switch (m_workflow) {
    case LumerantWorkflow::promptOnly:
        setMode(GenerationMode::anime);
        setMaintainReference(false);
        break;
    case LumerantWorkflow::faceSwap:
    case LumerantWorkflow::productModel: {
        const GenerationMode initial = m_workflow == LumerantWorkflow::faceSwap ? GenerationMode::model
                                                                                : GenerationMode::modelAndBackground;
        m_controlledMode = initial;
        setMode(initial);
        setStrict(true);
        setMaintainReference(true);
        setReferenceFace(true);
        break;
    }
    }
    // Set only after the starting settings above, which pass through setters that also schedule
    // draft saves.
    m_draftPersistenceEnabled = true;
    // Each engine pushes the saved limit into the shared gate once, so the gate follows the user's
    // choice from launch on.
    m_services.gate.updateLimit(m_services.concurrency.value());
    m_notifier.remember();
}

BatchViewModel::~BatchViewModel()
{
    m_draftSaveCancel.cancel();
    m_scanCancel.cancel();
    m_preparationCancel.cancel();
    m_restoreCancel.cancel();
    m_savedOutputLocationWatch.cancel();
    cancelWorkers();
    // The end of the engine (a quit) aborts even the requests on the wire.
    for (const Claim &claim : std::as_const(m_claims))
        claim.unsent.cancel();
    cancelChecks();
    // The concurrency setting is shared by every engine: a run that goes with its engine must not
    // keep it locked.
    if (m_activeRunID)
        m_services.concurrency.endSession(*m_activeRunID);
}

// --- Plumbing -------------------------------------------------------------------------------------

QList<QByteArray> BatchViewModel::setterSignals()
{
    return {
        "folderChanged", "outputLocationChanged", "imagesChanged", "referenceImagesChanged", "jobsChanged",
        "sourceFoldersChanged", "explicitImagesChanged", "excludedPathsChanged", "promptChanged",
        "includeSubfoldersChanged", "strictChanged", "maintainReferenceChanged", "referenceFaceChanged",
        "referenceClothingChanged", "referencePoseChanged", "referenceBackgroundChanged", "isFreeModeChanged",
        "perImageChanged", "modeChanged", "ratioChanged", "suiteModeChanged", "variationProfileChanged",
        "commercePlatformChanged", "isRunningChanged", "isPausedChanged", "alertChanged",
        "requiresSignInChanged", "showAIDataDisclosureChanged", "failureNoticeChanged", "stagedAnswersNoticeChanged",
        "currentPreviewBatchIDChanged", "selectedSourcePathChanged", "selectedReferencePathChanged"
    };
}

// Each setter ends here after its own signal, so the derived read-outs and the general changed()
// signal follow every change.
void BatchViewModel::announceChange()
{
    m_notifier.notify();
    Q_EMIT changed();
}

template <typename T>
void BatchViewModel::assign(T &member, T value, void (BatchViewModel::*signal)())
{
    // An equal value stops here with no signal and no announcement. setSettingAndSave still
    // schedules a draft save afterwards.
    if (member == value)
        return;
    member = std::move(value);
    Q_EMIT(this->*signal)();
    announceChange();
}

template <typename T>
void BatchViewModel::setSettingAndSave(T &member, T value, void (BatchViewModel::*signal)())
{
    assign(member, std::move(value), signal);
    scheduleDraftSave();
}

void BatchViewModel::setFolder(const QUrl &folder) { assign(m_folder, folder, &BatchViewModel::folderChanged); }
void BatchViewModel::setOutputLocation(const QUrl &location)
{
    assign(m_outputLocation, location, &BatchViewModel::outputLocationChanged);
    // The folder is added to m_chosenFolders even when assign found it unchanged; an empty URL is
    // not added.
    if (!location.isEmpty())
        m_chosenFolders.insert(location.toLocalFile());
    // A folder chosen (perhaps the one a staged answer waits for) is tried at once.
    if (m_passes.answersWait())
        commitWaitingAnswers();
}
// Source images and jobs are not draft settings: they use assign with no draft save.
void BatchViewModel::setImages(QList<QUrl> images) { assign(m_images, std::move(images), &BatchViewModel::imagesChanged); }
void BatchViewModel::setReferenceImages(QList<QUrl> images) { setSettingAndSave(m_referenceImages, std::move(images), &BatchViewModel::referenceImagesChanged); }
void BatchViewModel::setJobs(QList<ImageJob> jobs) { assign(m_jobs, std::move(jobs), &BatchViewModel::jobsChanged); }
void BatchViewModel::setSourceFolders(QList<QUrl> folders) { setSettingAndSave(m_sourceFolders, std::move(folders), &BatchViewModel::sourceFoldersChanged); }
void BatchViewModel::setExplicitImages(QList<QUrl> images) { setSettingAndSave(m_explicitImages, std::move(images), &BatchViewModel::explicitImagesChanged); }
void BatchViewModel::setExcludedPaths(QSet<QString> paths) { setSettingAndSave(m_excludedPaths, std::move(paths), &BatchViewModel::excludedPathsChanged); }
void BatchViewModel::setIsRunning(bool running) { assign(m_isRunning, running, &BatchViewModel::isRunningChanged); }
void BatchViewModel::setFailureNotice(std::optional<GenerationFailureNotice> notice) { assign(m_failureNotice, std::move(notice), &BatchViewModel::failureNoticeChanged); }
void BatchViewModel::setCurrentPreviewBatchID(std::optional<QUuid> id) { assign(m_currentPreviewBatchID, id, &BatchViewModel::currentPreviewBatchIDChanged); }
void BatchViewModel::setSelectedSourcePath(std::optional<QString> path) { assign(m_selectedSourcePath, std::move(path), &BatchViewModel::selectedSourcePathChanged); }
void BatchViewModel::setSelectedReferencePath(std::optional<QString> path) { assign(m_selectedReferencePath, std::move(path), &BatchViewModel::selectedReferencePathChanged); }

void BatchViewModel::setAlert(std::optional<QString> key, std::optional<QString> text)
{
    // Nothing happens only when both the key and the text match. A new key with the same text
    // emits no alertChanged but still announces the change.
    if (key == m_alertLocalizationKey && text == m_alert)
        return;
    const bool textMoved = text != m_alert;
    m_alertLocalizationKey = std::move(key);
    m_alert = std::move(text);
    if (textMoved)
        Q_EMIT alertChanged();
    // The key's own signal goes out with the derived read-outs, when it moved.
    announceChange();
}

void BatchViewModel::updateJob(const QUuid &id, const std::function<void(ImageJob &)> &change)
{
    for (qsizetype index = 0; index < m_jobs.size(); ++index) {
        if (m_jobs.at(index).id == id) {
            // The change is made on a copy and passed to setJobs, which compares lists: a change
            // that leaves the job equal emits nothing. Only the first job with the id is changed,
            // and an unknown id changes nothing.
            QList<ImageJob> jobs = m_jobs;
            change(jobs[index]);
            setJobs(std::move(jobs));
            return;
        }
    }
}

QStringList BatchViewModel::excludedPathList() const
{
    QStringList paths(m_excludedPaths.begin(), m_excludedPaths.end());
    // Sorted, so the order does not depend on the set's hash order.
    paths.sort();
    return paths;
}

QString BatchViewModel::currentPreviewBatchText() const
{
    // Upper-case without braces; with no preview batch the result is an empty string.
    return m_currentPreviewBatchID ? m_currentPreviewBatchID->toString(QUuid::WithoutBraces).toUpper() : QString();
}

// --- Settings and their change handlers -------------------------------------------------------------

void BatchViewModel::setPrompt(const QString &prompt)
{
    assign(m_prompt, prompt, &BatchViewModel::promptChanged);
    scheduleDraftSave();
}

void BatchViewModel::setIncludeSubfolders(bool value) { setSettingAndSave(m_includeSubfolders, value, &BatchViewModel::includeSubfoldersChanged); }
void BatchViewModel::setStrict(bool value) { setSettingAndSave(m_strict, value, &BatchViewModel::strictChanged); }
void BatchViewModel::setMaintainReference(bool value) { setSettingAndSave(m_maintainReference, value, &BatchViewModel::maintainReferenceChanged); }
void BatchViewModel::setReferenceFace(bool value) { setSettingAndSave(m_referenceFace, value, &BatchViewModel::referenceFaceChanged); }
void BatchViewModel::setReferenceClothing(bool value) { setSettingAndSave(m_referenceClothing, value, &BatchViewModel::referenceClothingChanged); }
void BatchViewModel::setReferencePose(bool value) { setSettingAndSave(m_referencePose, value, &BatchViewModel::referencePoseChanged); }
void BatchViewModel::setReferenceBackground(bool value) { setSettingAndSave(m_referenceBackground, value, &BatchViewModel::referenceBackgroundChanged); }
void BatchViewModel::setSuiteMode(bool value) { setSettingAndSave(m_suiteMode, value, &BatchViewModel::suiteModeChanged); }

void BatchViewModel::setPerImage(qint64 value)
{
    assign(m_perImage, value, &BatchViewModel::perImageChanged);
    scheduleDraftSave();
}

void BatchViewModel::setRatio(AspectRatioOption value)
{
    assign(m_ratio, value, &BatchViewModel::ratioChanged);
    scheduleDraftSave();
}

void BatchViewModel::setVariationProfile(ProductModelVariationProfile value)
{
    assign(m_variationProfile, value, &BatchViewModel::variationProfileChanged);
    scheduleDraftSave();
}

void BatchViewModel::setCommercePlatform(CommercePlatform value)
{
    assign(m_commercePlatform, value, &BatchViewModel::commercePlatformChanged);
    scheduleDraftSave();
}

void BatchViewModel::setIsFreeMode(bool value)
{
    // An equal value returns early, so the mode is not switched again.
    if (value == m_isFreeMode)
        return;
    assign(m_isFreeMode, value, &BatchViewModel::isFreeModeChanged);
    // In the prompt-only workflow, free mode only flips the flag and the mode stays as chosen.
    if (m_workflow != LumerantWorkflow::promptOnly) {
        if (value) {
            // Entering free mode remembers the current mode unless it is already free. For
            // example, model becomes the mode that turning free mode off restores through
            // setMode(m_controlledMode).
            if (m_mode != GenerationMode::free)
                m_controlledMode = m_mode;
            setMode(GenerationMode::free);
        } else {
            setMode(m_controlledMode);
        }
    }
    scheduleDraftSave();
}

void BatchViewModel::setMode(GenerationMode value)
{
    assign(m_mode, value, &BatchViewModel::modeChanged);
    if (m_workflow != LumerantWorkflow::promptOnly && m_mode != GenerationMode::free) {
        // Outside the prompt-only window free mode owns the mode: a choice made meanwhile is
        // replaced, and the last choice outside free mode is what free mode returns to.
        if (m_isFreeMode) {
            // A mode chosen while free mode is on is first assigned and then replaced by free, so
            // modeChanged goes out twice. The recursion stops because free skips this branch, and
            // m_controlledMode keeps its earlier value.
            setMode(GenerationMode::free);
            return;
        }
        m_controlledMode = m_mode;
    }
    scheduleDraftSave();
}

void BatchViewModel::setIsPaused(bool value) { assign(m_isPaused, value, &BatchViewModel::isPausedChanged); }
void BatchViewModel::setRequiresSignIn(bool value) { assign(m_requiresSignIn, value, &BatchViewModel::requiresSignInChanged); }
void BatchViewModel::setShowAIDataDisclosure(bool value) { assign(m_showAIDataDisclosure, value, &BatchViewModel::showAIDataDisclosureChanged); }
void BatchViewModel::dismissAlert() { setAlert(std::nullopt, std::nullopt); }
void BatchViewModel::dismissFailureNotice() { setFailureNotice(std::nullopt); }

void BatchViewModel::setStagedAnswersNotice(std::optional<StagedAnswersNotice> notice)
{
    assign(m_stagedAnswersNotice, std::move(notice), &BatchViewModel::stagedAnswersNoticeChanged);
}

void BatchViewModel::dismissStagedAnswersNotice() { setStagedAnswersNotice(std::nullopt); }

void BatchViewModel::revealSavedAnswers()
{
    // There is nothing to reveal without a notice or when the saved folder is empty.
    if (!m_stagedAnswersNotice || m_stagedAnswersNotice->savedFolder.isEmpty())
        return;
    showInFileManager(QUrl::fromLocalFile(m_stagedAnswersNotice->savedFolder));
}

void BatchViewModel::showInFileManager(const QUrl &folder)
{
    QCoro::connect(m_services.desktop.openFolder(folder), this, [this](bool shown) {
        // The alert appears only when the desktop reports that it could not open the folder.
        if (!shown)
            presentLocalizedAlert(QStringLiteral("folderOpenerUnavailable"));
    });
}

void BatchViewModel::presentLocalizedAlert(const QString &key)
{
    setAlert(key, Localizer::textFor(m_services.preferences, key));
}

// --- Preferences ---------------------------------------------------------------------------------

QString BatchViewModel::qualityRawValue() const { return m_preferences.string(QStringLiteral("aiImageQuality")).value_or(QStringLiteral("medium")); }
QString BatchViewModel::formatRawValue() const { return m_preferences.string(QStringLiteral("aiImageFormat")).value_or(QStringLiteral("jpeg")); }
QString BatchViewModel::providerRawValue() const { return m_preferences.string(QStringLiteral("aiImageProvider")).value_or(QStringLiteral("openai")); }
QString BatchViewModel::modelRawValue() const { return m_preferences.string(QStringLiteral("aiImageModel")).value_or(QStringLiteral("automatic")); }
bool BatchViewModel::openOutputOnFinish() const { return m_preferences.boolean(QStringLiteral("aiOpenOutputOnFinish")).value_or(false); }
// Customer-safe mode is on unless the preference is stored as false.
bool BatchViewModel::customerSafeMode() const { return m_preferences.boolean(QStringLiteral("customerSafeMode")).value_or(true); }

// --- Derived values ---------------------------------------------------------------------------------

bool BatchViewModel::promptOnly() const
{
    switch (m_workflow) {
    case LumerantWorkflow::promptOnly:
        return true;
    case LumerantWorkflow::faceSwap:
        // Face swap in free mode is prompt-only. Product model is prompt-only only when free mode
        // is on and no source images are loaded.
        return m_isFreeMode;
    case LumerantWorkflow::productModel:
        return m_isFreeMode && m_images.isEmpty();
    }
    return false;
}

int BatchViewModel::running() const
{
    return static_cast<int>(std::count_if(m_jobs.begin(), m_jobs.end(), [](const ImageJob &job) { return job.status == JobStatus::generating; }));
}

int BatchViewModel::waiting() const
{
    return static_cast<int>(std::count_if(m_jobs.begin(), m_jobs.end(), [](const ImageJob &job) { return job.status == JobStatus::waiting; }));
}

bool BatchViewModel::hasUsableInput() const
{
    const bool hasPrompt = !trimmed(m_prompt).isEmpty();
    // Free mode and prompt-only need only a prompt; whitespace alone does not count.
    if (m_isFreeMode || promptOnly() || m_workflow == LumerantWorkflow::promptOnly)
        return hasPrompt;
    if (m_workflow == LumerantWorkflow::faceSwap) {
        // Face swap needs source images plus either a reference image or a prompt. Product model
        // needs only source images.
        if (m_images.isEmpty())
            return false;
        return !m_referenceImages.isEmpty() || hasPrompt;
    }
    return !m_images.isEmpty();
}

QString BatchViewModel::missingInputMessage() const
{
    // Free mode takes precedence over the workflow's own message.
    if (m_isFreeMode)
        return Localizer::textFor(m_services.preferences, QStringLiteral("missingFreePromptInput"));
    switch (m_workflow) {
    case LumerantWorkflow::promptOnly:
        return Localizer::textFor(m_services.preferences, QStringLiteral("missingPromptInput"));
    case LumerantWorkflow::faceSwap:
        return Localizer::textFor(m_services.preferences, QStringLiteral("missingFaceSwapInput"));
    case LumerantWorkflow::productModel:
        return Localizer::textFor(m_services.preferences, QStringLiteral("missingProductInput"));
    }
    return {};
}

bool BatchViewModel::usesCommerceSuite() const
{
    return m_workflow == LumerantWorkflow::productModel && m_suiteMode && !m_isFreeMode;
}

AspectRatioOption BatchViewModel::effectiveRatio() const
{
    // The commerce suite fixes the ratio by platform: 4:5 for Instagram and square for every
    // other. Outside the suite, "original" also becomes square.
    if (usesCommerceSuite())
        return m_commercePlatform == CommercePlatform::instagram ? AspectRatioOption::fourFive : AspectRatioOption::square;
    return m_ratio == AspectRatioOption::original ? AspectRatioOption::square : m_ratio;
}

std::optional<QUrl> BatchViewModel::outputFolder() const
{
    // An empty or unsafe location gives no folder. Otherwise the folder is a named child of the
    // resolved base: AI_GENERATED for prompt-only output and AI_OUTPUT for everything else.
    if (m_outputLocation.isEmpty() || !OutputLocationSafety::isSafeDirectory(m_outputLocation, true))
        return std::nullopt;
    const QUrl base = QUrl::fromLocalFile(OutputLocationSafety::resolvedPath(m_outputLocation.toLocalFile()));
    QString kind = QStringLiteral("AI_OUTPUT");
    if (promptOnly()) {
        kind = QStringLiteral("AI_GENERATED");
    } else if (m_currentPreviewBatchID) {
        const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                     [this](const ImageJob &job) { return job.batchID == m_currentPreviewBatchID; });
        // With a preview batch, the first job of that batch decides: a prompt-only job, or one
        // whose settings name the prompt-only workflow, switches the folder to AI_GENERATED.
        if (it != m_jobs.end() && (it->isPromptOnly() || settings(*it).workflow == LumerantWorkflow::promptOnly))
            kind = QStringLiteral("AI_GENERATED");
    }
    const QUrl folder = QUrl::fromLocalFile(base.toLocalFile() + u'/' + kind);
    // The joined path is checked again against the resolved base, and a path that fails gives no
    // folder.
    if (!OutputLocationSafety::isSafeChildPath(folder, base))
        return std::nullopt;
    return folder;
}

std::optional<QUrl> BatchViewModel::selectedReferenceURL() const
{
    if (m_referenceImages.isEmpty())
        return std::nullopt;
    if (m_selectedReferencePath) {
        for (const QUrl &url : m_referenceImages) {
            // Paths are compared in standardized form. A selection no longer among the references
            // falls back to the first reference.
            if (standardizedPath(url) == *m_selectedReferencePath)
                return url;
        }
    }
    return m_referenceImages.first();
}

QList<QUrl> BatchViewModel::queueRoots() const
{
    QList<QUrl> roots = m_sourceFolders;
    QSet<QString> seen;
    for (const QUrl &root : roots)
        seen.insert(standardizedPath(root));
    // Each explicit image adds its parent folder unless that folder, standardized, is already a
    // root. For example, source /b plus image /a/x.png gives roots /a and /b after the sort.
    for (const QUrl &image : m_explicitImages) {
        const QUrl parent = QUrl::fromLocalFile(QFileInfo(image.toLocalFile()).path());
        if (!seen.contains(standardizedPath(parent))) {
            seen.insert(standardizedPath(parent));
            roots.append(parent);
        }
    }
    std::stable_sort(roots.begin(), roots.end(), [](const QUrl &a, const QUrl &b) { return a.toLocalFile() < b.toLocalFile(); });
    return roots;
}

ImageProvider BatchViewModel::selectedImageProvider() const
{
    return ImageModelChoices::selectedProvider(providerRawValue());
}

ImageModelChoice BatchViewModel::selectedImageModel() const
{
    return ImageModelChoices::selectedModel(providerRawValue(), modelRawValue());
}

namespace {

ImageOutputQuality qualityFrom(const QString &raw)
{
    if (raw == QLatin1String("low"))
        return ImageOutputQuality::low;
    if (raw == QLatin1String("high"))
        return ImageOutputQuality::high;
    return ImageOutputQuality::medium;
}

} // namespace

GenerationSettingsSnapshot BatchViewModel::captureGenerationSettings() const
{
    // Reduced settings (the prompt-only workflow or free mode) turn strict and every reference
    // flag off and send no reference path.
    const bool reduced = m_workflow == LumerantWorkflow::promptOnly || m_isFreeMode;
    const std::optional<QUrl> reference = selectedReferenceURL();
    GenerationSettingsSnapshot settings;
    settings.mode = m_isFreeMode ? GenerationMode::free : m_mode;
    settings.provider = selectedImageProvider();
    settings.ratio = effectiveRatio();
    settings.quality = qualityFrom(qualityRawValue());
    settings.strict = !reduced && m_strict;
    settings.workflow = m_workflow;
    // maintainReference also needs a reference image to exist.
    settings.maintainReference = !reduced && reference.has_value() && m_maintainReference;
    settings.referenceFace = !reduced && m_referenceFace;
    settings.referenceClothing = !reduced && m_referenceClothing;
    settings.referencePose = !reduced && m_referencePose;
    settings.referenceBackground = !reduced && m_referenceBackground;
    if (!reduced && reference)
        settings.referencePaths = {reference->toLocalFile()};
    settings.language = Localizer::languageFor(m_services.preferences);
    if (m_workflow == LumerantWorkflow::productModel && !m_isFreeMode)
        settings.variationProfile = m_variationProfile;
    // A model whose server value is blank after trimming is left unset.
    if (const std::optional<QString> model = ImageModelChoices::serverValue(selectedImageModel())) {
        if (!trimmed(*model).isEmpty())
            settings.model = trimmed(*model);
    }
    return settings;
}

GenerationSettingsSnapshot BatchViewModel::settings(const ImageJob &job) const
{
    // A job that carries its own snapshot keeps it. Otherwise the current settings are rebuilt,
    // and the raw mode and flags replace the reduced ones that captureGenerationSettings produced.
    if (job.generationSettings)
        return *job.generationSettings;
    GenerationSettingsSnapshot settings = captureGenerationSettings();
    settings.mode = m_mode;
    settings.strict = m_strict;
    settings.referenceFace = m_referenceFace;
    settings.referenceClothing = m_referenceClothing;
    settings.referencePose = m_referencePose;
    settings.referenceBackground = m_referenceBackground;
    // A prompt-only job drops every reference. Outside the prompt-only workflow it is also forced
    // to free mode and not strict.
    if (job.isPromptOnly()) {
        settings.referencePaths.clear();
        settings.maintainReference = false;
        settings.referenceFace = settings.referenceClothing = settings.referencePose = settings.referenceBackground = false;
        if (m_workflow != LumerantWorkflow::promptOnly) {
            settings.mode = GenerationMode::free;
            settings.strict = false;
        }
    } else {
        // Follows referencePaths, which captureGenerationSettings leaves empty in free mode, so
        // free mode still gives false here.
        settings.maintainReference = !settings.referencePaths.isEmpty() && m_maintainReference;
    }
    // Unlike in captureGenerationSettings, the variation profile is kept for productModel even in
    // free mode.
    settings.variationProfile = m_workflow == LumerantWorkflow::productModel ? std::optional(m_variationProfile) : std::nullopt;
    return settings;
}

void BatchViewModel::enforceSafeSettings()
{
    // The count is only ever lowered. A per-image count at or under the limit stays, and a lowered
    // one is saved as a draft through setPerImage.
    if (customerSafeMode() && m_perImage > safePerImageLimit)
        setPerImage(safePerImageLimit);
}

bool BatchViewModel::generationRunIsActive(const QUuid &runID) const
{
    // A run counts as active only while it is the active one, the engine is running and no stop is
    // under way.
    return m_activeRunID == runID && m_isRunning && !m_stopping;
}

void BatchViewModel::endGenerationSession(const std::optional<QUuid> &runID)
{
    // With no active run, only a call without an id clears isRunning.
    if (!m_activeRunID) {
        if (!runID)
            setIsRunning(false);
        return;
    }
    // An id for another run is ignored, so a late end from an old run cannot stop the current one.
    if (runID && *runID != *m_activeRunID)
        return;
    const QUuid ended = *m_activeRunID;
    m_activeRunID.reset();
    setIsRunning(false);
    // The shared concurrency session is released last, after the engine no longer counts as
    // running.
    m_services.concurrency.endSession(ended);
}

} // namespace lumerant
