/*
 * Holds the window's state above the three workflow engines. It makes one BatchViewModel per
 * workflow, keeps the shown page in Preferences, and decides which dialog or sheet is up from the
 * engines' alerts, failure notices and staged-answer notices, the library's storage error and the
 * account's sign-in error. Nearly every source change ends in refresh, which only calls
 * m_notifier.notify(), so QML rereads the computed values rather than tracking each one. The
 * pointers m_failureOpener and m_stagedAnswersOpener pin a sheet to the engine that raised it. The
 * automatic update is a check then an optional download, guarded by flags that keep the two from
 * overlapping.
 */
#include "views/root/RootViewModel.h"

#include <QCoroFuture>
#include <QLoggingCategory>

#include "base/AppInfo.h"
#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "engine/BatchViewModel.h"
#include "library/LibraryStore.h"
#include "localisation/Localizer.h"
#include "service/AppVersionComparator.h"
#include "views/common/PlainTextClipboard.h"
#include "views/queue/QueueDesktopActions.h"

// With QtWarningMsg as the threshold, the info line for a failed check stays hidden unless logging
// rules enable it; warnings show.
Q_LOGGING_CATEGORY(lcRoot, "lumerant.root", QtWarningMsg)

namespace lumerant {
namespace {

// Localisation keys for provider names; value() yields an empty key for a provider not listed.
const QHash<ImageProvider, QString> providerKeys{
    {ImageProvider::openAI, QStringLiteral("imageProviderOpenAI")},
    {ImageProvider::grok, QStringLiteral("imageProviderGrok")},
    {ImageProvider::animeAPI, QStringLiteral("imageProviderAnimeAPI")},
};

// Localisation keys for model names in the provider menu and the toolbar.
const QHash<ImageModelChoice, QString> modelKeys{
    {ImageModelChoice::automatic, QStringLiteral("imageModelAutomatic")},
    {ImageModelChoice::openAIImage2, QStringLiteral("imageModelOpenAIImage2")},
    {ImageModelChoice::grokImagineImage20, QStringLiteral("imageModelGrokImagineImage20")},
    {ImageModelChoice::grokImagineImage, QStringLiteral("imageModelGrokImagineImage")},
    {ImageModelChoice::anime, QStringLiteral("imageModelAnime")},
    {ImageModelChoice::ultra, QStringLiteral("imageModelUltra")},
    {ImageModelChoice::ultraMax, QStringLiteral("imageModelUltraMax")},
};

// Wraps a PersistenceWrite in a Task so pendingWrites can track it; the write is awaited and
// nothing is returned.
QCoro::Task<> awaitWrite(PersistenceWrite write)
{
    co_await write;
}

// A failed check becomes the same nullopt as "no release": the reason is only logged, so the
// window never shows a check error.
QCoro::Task<std::optional<DirectLatestRelease>> fetchLatest(RootReleaseChannel channel, QString marketingVersion,
                                                             QString buildVersion)
{
    auto result = co_await DirectLatestRelease::fetch(channel.baseURL, marketingVersion, buildVersion, {}, channel.transport,
                                                      channel.storage);
    if (!result) {
        qCInfo(lcRoot) << "no update information:" << result.error().message;
        co_return std::nullopt;
    }
    co_return result.value();
}

// A failed download is logged as a warning and returned as nullopt, which runDownload turns into
// the download-error dialog.
QCoro::Task<std::optional<QString>> downloadRelease(RootReleaseChannel channel, DirectLatestRelease release)
{
    auto result = co_await DirectReleaseArtifact::downloadVerified(std::move(release), {}, channel.transport, channel.storage,
                                                                   channel.downloadsFolder);
    if (!result) {
        qCWarning(lcRoot) << "update download failed:" << result.error().message;
        co_return std::nullopt;
    }
    co_return result.value();
}

} // namespace

// Reads the running version from AppInfo, with "0.0" and "0" when a key is missing.
RootUpdateSource RootUpdateSource::standard(RootReleaseChannel channel)
{
    const AppInfo &info = AppInfo::current();
    RootUpdateSource source;
    source.marketingVersion = info.string(AppInfo::marketingVersionKey).value_or(QStringLiteral("0.0"));
    source.buildVersion = info.string(AppInfo::buildNumberKey).value_or(QStringLiteral("0"));
    // The versions are captured by value, so every later check reports the versions read here.
    source.latestRelease = [channel, version = source.marketingVersion, build = source.buildVersion] {
        return fetchLatest(channel, version, build);
    };
    source.download = [channel](DirectLatestRelease release) { return downloadRelease(channel, std::move(release)); };
    return source;
}

RootViewModel::RootViewModel(LibraryStore &library, Localizer &localizer, RootServices services, QObject *parent)
    : RootViewLink(parent)
    , m_library(library)
    , m_l(localizer)
    , m_services(std::move(services))
{
    // makeEngine must be set. The three engines are made in fixed order, and each is watched for
    // the signals the root reacts to.
    Q_ASSERT(m_services.makeEngine);
    m_promptVM = m_services.makeEngine(LumerantWorkflow::promptOnly);
    m_faceSwapVM = m_services.makeEngine(LumerantWorkflow::faceSwap);
    m_productModelVM = m_services.makeEngine(LumerantWorkflow::productModel);
    for (BatchViewModel *engine : {m_promptVM.get(), m_faceSwapVM.get(), m_productModelVM.get()})
        watchEngine(*engine);

    // A page change only re-evaluates the failure sheet, which refreshes or dismisses on its own;
    // provider and model changes refresh; other keys are ignored.
    connect(&m_services.preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == pageKey)
            updateFailureOpener();
        else if (key == providerKey || key == modelKey)
            refresh();
    });
    connect(&m_services.account, &RootAccount::changed, this, &RootViewModel::refresh);
    connect(&m_library, &LibraryStore::persistenceErrorChanged, this, &RootViewModel::refresh);
    connect(&m_l, &Localizer::languageChanged, this, &RootViewModel::refresh);
    m_notifier.remember();
}

RootViewModel::~RootViewModel() = default;

void RootViewModel::watchEngine(BatchViewModel &engine)
{
    connect(&engine, &BatchViewModel::requiresSignInChanged, this, [this, &engine] { signInRequested(engine); });
    connect(&engine, &BatchViewModel::alertChanged, this, &RootViewModel::refresh);
    connect(&engine, &BatchViewModel::alertLocalizationKeyChanged, this, &RootViewModel::refresh);
    connect(&engine, &BatchViewModel::failureNoticeChanged, this, &RootViewModel::updateFailureOpener);
    // Only the engine holding the failure sheet matters here: saved or removed jobs shrink its
    // live failures and may empty the sheet.
    connect(&engine, &BatchViewModel::jobsChanged, this, [this, &engine] {
        if (m_failureOpener == &engine)
            updateFailureOpener();
    });
    connect(&engine, &BatchViewModel::stagedAnswersNoticeChanged, this, &RootViewModel::updateStagedAnswersOpener);
    connect(&engine, &BatchViewModel::isRunningChanged, this, &RootViewModel::refresh);
}

void RootViewModel::refresh()
{
    m_notifier.notify();
}

BatchViewModel &RootViewModel::engine(LumerantWorkflow workflow) const
{
    // promptOnly, and any value not listed, falls through to the prompt engine.
    switch (workflow) {
    case LumerantWorkflow::faceSwap:
        return *m_faceSwapVM;
    case LumerantWorkflow::productModel:
        return *m_productModelVM;
    case LumerantWorkflow::promptOnly:
        break;
    }
    return *m_promptVM;
}

BatchViewModel &RootViewModel::activeViewModel() const
{
    // A non-workflow page such as settings still answers with the prompt engine, so alerts read on
    // those pages come from it.
    return engine(RootRules::activeWorkflow(page()));
}

// --- Page ----------------------------------------------------------------------------------------

QString RootViewModel::page() const
{
    // With no stored text the page reads as promptOnly.
    return m_services.preferences.string(pageKey).value_or(RootRules::promptOnlyPage);
}

void RootViewModel::setPage(const QString &page)
{
    // Writes Preferences; the preferences' changed signal, not this call, drives
    // updateFailureOpener.
    m_services.preferences.setString(pageKey, page);
}

QString RootViewModel::routedPage() const { return RootRules::routedPage(page()); }
QString RootViewModel::sidebarSelection() const { return RootRules::sidebarSelection(page()); }

// The credits page is not restorable, so a stored "recharge" and a non-text value are both
// rewritten to promptOnly. Only showRecharge reaches the credits page, because it does not
// normalise afterwards.
void RootViewModel::normalizeRestoredPage()
{
    // A number or other non-text value stored under the key reads as absent: rewrite it too.
    if (!RootRules::isRestorablePage(page()) || !m_services.preferences.string(pageKey))
        setPage(RootRules::promptOnlyPage);
}

// --- Account -------------------------------------------------------------------------------------

bool RootViewModel::isSignedIn() const { return m_services.account.lineState().isSignedIn; }

QString RootViewModel::accountName() const
{
    // Signed out, the line shows the localised sign-in label instead of a name.
    return isSignedIn() ? m_services.account.displayName() : m_l.t(QStringLiteral("loginAccount"));
}

QString RootViewModel::sidebarAccountSubtitle() const
{
    return RootRules::sidebarAccountSubtitle(m_services.account.lineState(), m_l);
}

QString RootViewModel::globalStatusTone() const { return RootRules::globalStatusTone(m_services.account.lineState()); }
// Guarded here as well as in the account, so the window shows nothing while signed out whatever
// the account returns.
QString RootViewModel::verificationStatus() const { return isSignedIn() ? m_services.account.verificationStatus() : QString(); }

void RootViewModel::setShowingAccount(bool showing)
{
    // A repeat value returns early. Showing the account sheet keeps the failure sheet from
    // opening; hiding it lets a waiting notice open.
    if (m_showingAccount == showing)
        return;
    m_showingAccount = showing;
    updateFailureOpener();
}

void RootViewModel::showRecharge()
{
    // Hides the account sheet first, so the failure sheet may open on the credits page switch.
    setShowingAccount(false);
    setPage(RootRules::rechargePage);
}

void RootViewModel::signInRequested(BatchViewModel &engine)
{
    // requiresSignInChanged fires on both set and clear; only a set flag counts. Clearing it first
    // makes the re-emitted signal return here early.
    if (!engine.requiresSignIn())
        return;
    engine.setRequiresSignIn(false);
    setShowingAccount(true);
}

// --- Dialogs -------------------------------------------------------------------------------------

bool RootViewModel::alertPresented() const
{
    // A null alert text means no alert, while an empty one still counts. An alert with the same
    // text as the storage error is hidden, so one problem shows one dialog.
    return !activeViewModel().alertText().isNull() && !(storageErrorPresented() && storageErrorMessage() == alertMessage());
}

QString RootViewModel::alertMessage() const
{
    const BatchViewModel &active = activeViewModel();
    // A localisation key, when set, takes precedence over the raw text.
    if (!active.alertKeyText().isNull())
        return m_l.t(active.alertKeyText());
    return active.alertText();
}

bool RootViewModel::alertOffersFolder() const
{
    // Only the invalid-output-location alert offers to choose a folder.
    return alertPresented() && activeViewModel().alertKeyText() == QLatin1String("outputLocationInvalid");
}

QString RootViewModel::alertPrimaryTitle() const
{
    return m_l.t(alertOffersFolder() ? QStringLiteral("chooseOutput") : QStringLiteral("confirm"));
}

QString RootViewModel::alertSecondaryTitle() const { return alertOffersFolder() ? m_l.t(QStringLiteral("confirm")) : QString(); }

void RootViewModel::acceptAlert()
{
    // Read before dismissing, because dismissing clears the alert that alertOffersFolder inspects.
    const bool choose = alertOffersFolder();
    BatchViewModel &engine = activeViewModel();
    engine.dismissAlert();
    // A running engine is not asked for a new output location.
    if (choose && !engine.isRunning())
        engine.requestOutputLocation();
}

void RootViewModel::confirmAlert() { activeViewModel().dismissAlert(); }

bool RootViewModel::storageErrorPresented() const { return m_library.hasPersistenceError(); }
QString RootViewModel::storageErrorMessage() const { return m_library.persistenceErrorText(); }

void RootViewModel::confirmStorageError()
{
    // The engine alert it stood for goes with it.
    if (!activeViewModel().alertText().isNull() && alertMessage() == storageErrorMessage())
        activeViewModel().dismissAlert();
    // Dismissed after the matching engine alert, whose text was compared against the error still
    // present.
    m_library.dismissPersistenceError();
}

// The account sheet shows the same sign-in error itself; a second dialog over it would stack.
bool RootViewModel::signInErrorPresented() const
{
    // The error waits while the account sheet is up and appears once it closes, if not cleared.
    return m_services.account.errorMessage().has_value() && !m_showingAccount;
}

QString RootViewModel::signInErrorMessage() const { return m_services.account.errorMessage().value_or(QString()); }
void RootViewModel::confirmSignInError() { m_services.account.clearErrorMessage(); }

// --- Images generated earlier --------------------------------------------------------------------

// The shown page's engine goes first, so that its notice is not kept behind another page's.
void RootViewModel::updateStagedAnswersOpener()
{
    // A pointer whose engine no longer has a notice is dropped. Then the first engine with a
    // notice is taken, the active one first; it appears twice in the list, which changes nothing.
    if (m_stagedAnswersOpener && !m_stagedAnswersOpener->stagedAnswersNotice())
        m_stagedAnswersOpener = nullptr;
    for (BatchViewModel *engine : {&activeViewModel(), m_promptVM.get(), m_faceSwapVM.get(), m_productModelVM.get()}) {
        if (!m_stagedAnswersOpener && engine->stagedAnswersNotice())
            m_stagedAnswersOpener = engine;
    }
    // Answers saved in their folder may mean the folder a launch missed is back.
    retakeOutputFolders();
    refresh();
}

void RootViewModel::retakeOutputFolders()
{
    // Every engine, not only the opener, retakes its saved output location.
    for (BatchViewModel *engine : {m_promptVM.get(), m_faceSwapVM.get(), m_productModelVM.get()})
        engine->retakeSavedOutputLocation();
}

const StagedAnswersNotice *RootViewModel::stagedAnswersNotice() const
{
    if (!m_stagedAnswersOpener || !m_stagedAnswersOpener->stagedAnswersNotice())
        return nullptr;
    // Points into the engine's own notice; valid only until that engine's notice changes.
    return &*m_stagedAnswersOpener->stagedAnswersNotice();
}

bool RootViewModel::savedAnswersShown() const
{
    const StagedAnswersNotice *notice = stagedAnswersNotice();
    // The reveal button needs at least one saved answer and a named folder.
    return notice && notice->saved > 0 && !notice->savedFolder.isEmpty();
}

bool RootViewModel::stagedAnswersPresented() const { return stagedAnswersNotice() != nullptr; }

QString RootViewModel::stagedAnswersMessage() const
{
    const StagedAnswersNotice *notice = stagedAnswersNotice();
    return notice ? RootRules::stagedAnswersMessage(*notice, m_l) : QString();
}

QString RootViewModel::stagedAnswersPrimaryTitle() const
{
    return m_l.t(savedAnswersShown() ? QStringLiteral("showFinder") : QStringLiteral("confirm"));
}

QString RootViewModel::stagedAnswersSecondaryTitle() const
{
    return savedAnswersShown() ? m_l.t(QStringLiteral("confirm")) : QString();
}

void RootViewModel::confirmStagedAnswers()
{
    // Checked and revealed before dismissing, while the notice still exists.
    if (savedAnswersShown())
        m_stagedAnswersOpener->revealSavedAnswers();
    closeStagedAnswers();
}

void RootViewModel::closeStagedAnswers()
{
    // Leaves m_stagedAnswersOpener set; updateStagedAnswersOpener clears it once the engine
    // reports no notice.
    if (m_stagedAnswersOpener)
        m_stagedAnswersOpener->dismissStagedAnswersNotice();
}

// --- Failure sheet -------------------------------------------------------------------------------

// The sheet opens for the engine of the page shown, and only while no other sheet is up; once
// open it belongs to that engine, so closing or retrying never touches another engine's notice.
void RootViewModel::updateFailureOpener()
{
    // Drops the opener once its notice is gone, so another engine's notice can take the sheet.
    if (m_failureOpener && !m_failureOpener->failureNotice())
        m_failureOpener = nullptr;
    // Only the shown page's engine can open the sheet, and only while the account sheet is hidden.
    if (!m_failureOpener && !m_showingAccount && activeViewModel().failureNotice())
        m_failureOpener = &activeViewModel();
    // A notice whose every job was saved since, or left the queue, has nothing left to tell; its
    // engine's change of notice comes back here.
    if (m_failureOpener && liveFailures().isEmpty()) {
        // Returns without refresh: dismissing changes the notice, which brings control back here.
        m_failureOpener->dismissFailureNotice();
        return;
    }
    refresh();
}

QList<GenerationFailureItem> RootViewModel::liveFailures() const
{
    if (!m_failureOpener || !m_failureOpener->failureNotice())
        return {};
    // Only failures whose jobs are still in the opener's queue and still failed.
    return RootRules::currentFailures(m_failureOpener->failureNotice()->failures, m_failureOpener->jobs());
}

// Also hidden while the account sheet is up, even with an opener held.
bool RootViewModel::failurePresented() const { return !liveFailures().isEmpty() && !m_showingAccount; }

QList<RootRules::FailureGroup> RootViewModel::failureGroups() const
{
    return RootRules::failureGroups(liveFailures());
}

QVariantList RootViewModel::failureReasons() const
{
    QVariantList rows;
    // One row per reason group: heading for display, reason, and the screen reader entry.
    for (const RootRules::FailureGroup &group : failureGroups())
        rows.append(QVariantMap{{QStringLiteral("heading"), RootRules::failureHeading(group, m_l)},
                                {QStringLiteral("reason"), group.reason},
                                {QStringLiteral("entry"), RootRules::failureEntry(group, m_l)}});
    return rows;
}

QString RootViewModel::failureTitle() const { return RootRules::failureTitle(failureGroups().size(), m_l); }

QString RootViewModel::failureSummary() const
{
    // Three live failures in one group give the same-reason summary; three in two groups give the
    // multiple summary.
    return RootRules::failureSummary(liveFailures().size(), failureGroups().size(), m_l);
}

QString RootViewModel::retryTitle() const { return RootRules::retryTitle(liveFailures().size(), m_l); }

// Retry waits while the opener is running; no opener means disabled.
bool RootViewModel::retryEnabled() const { return m_failureOpener && !m_failureOpener->isRunning(); }

QString RootViewModel::copiedError() const
{
    return RootRules::copiedError(failureGroups(), m_l);
}

void RootViewModel::closeFailure()
{
    if (m_failureOpener)
        m_failureOpener->dismissFailureNotice();
}

void RootViewModel::copyFailure() { copyPlainText(copiedError()); }

void RootViewModel::retryFailure()
{
    // Taken before dismissing, because dismissing clears the notice that liveFailures reads.
    const QList<GenerationFailureItem> failures = liveFailures();
    if (failures.isEmpty() || !retryEnabled())
        return;
    QSet<QUuid> jobIDs;
    for (const GenerationFailureItem &item : failures)
        jobIDs.insert(item.jobID);
    // A local guarded copy, since dismissing can clear m_failureOpener through
    // updateFailureOpener, and the engine is checked again before retrying.
    QPointer<BatchViewModel> opener = m_failureOpener;
    opener->dismissFailureNotice();
    if (opener)
        opener->retry(jobIDs);
}

// --- Provider menu -------------------------------------------------------------------------------

QString RootViewModel::providerRawValue() const
{
    // No stored provider reads as OpenAI's raw value.
    return m_services.preferences.string(providerKey).value_or(rawValue(ImageProvider::openAI));
}

ImageProvider RootViewModel::selectedImageProvider() const { return ImageModelChoices::selectedProvider(providerRawValue()); }

ImageModelChoice RootViewModel::selectedImageModel() const
{
    // A missing model reads as automatic; selectedModel reconciles it with the provider.
    const QString model = m_services.preferences.string(modelKey).value_or(rawValue(ImageModelChoice::automatic));
    return ImageModelChoices::selectedModel(providerRawValue(), model);
}

QString RootViewModel::providerName() const { return m_l.t(providerKeys.value(selectedImageProvider())); }
QString RootViewModel::modelName() const { return m_l.t(modelKeys.value(selectedImageModel())); }

QVariantList RootViewModel::providerRows() const
{
    QVariantList rows;
    const ImageProvider selected = selectedImageProvider();
    // Every provider gets a row; only the selected one lists its models.
    for (const auto &[provider, raw] : RawValues<ImageProvider>::cases) {
        QVariantList models;
        if (provider == selected) {
            for (ImageModelChoice model : ImageModelChoices::availableModels(provider))
                models.append(QVariantMap{{QStringLiteral("raw"), rawValue(model)},
                                          {QStringLiteral("name"), m_l.t(modelKeys.value(model))},
                                          {QStringLiteral("selected"), model == selectedImageModel()}});
        }
        rows.append(QVariantMap{{QStringLiteral("raw"), QString::fromLatin1(raw)},
                                {QStringLiteral("name"), m_l.t(providerKeys.value(provider))},
                                {QStringLiteral("selected"), provider == selected},
                                {QStringLiteral("models"), models}});
    }
    return rows;
}

void RootViewModel::setProviderMenuPresented(bool presented)
{
    if (m_providerMenuPresented == presented)
        return;
    m_providerMenuPresented = presented;
    refresh();
}

void RootViewModel::chooseProvider(const QString &raw)
{
    // An unknown text changes nothing, but the menu still closes.
    const std::optional<ImageProvider> provider = fromRawValue<ImageProvider>(raw);
    if (provider) {
        m_services.preferences.setString(providerKey, raw);
        // The provider is stored before the model is checked. An absent model reads as empty,
        // which modelAfterProviderChange treats as automatic.
        const QString model = m_services.preferences.string(modelKey).value_or(QString());
        if (const std::optional<QString> replacement = RootRules::modelAfterProviderChange(*provider, model))
            m_services.preferences.setString(modelKey, *replacement);
    }
    setProviderMenuPresented(false);
}

void RootViewModel::chooseModel(const QString &raw)
{
    // An unknown model text is ignored; the menu closes either way.
    if (fromRawValue<ImageModelChoice>(raw))
        m_services.preferences.setString(modelKey, raw);
    setProviderMenuPresented(false);
}

// --- Automatic update ----------------------------------------------------------------------------

QString RootViewModel::automaticUpdateMessage() const
{
    // Without a release the localised text is returned unfilled.
    return RootRules::automaticUpdateMessage(m_l.t(QStringLiteral("updateAvailableMessage")),
                                             m_services.update.marketingVersion, m_services.update.buildVersion,
                                             m_automaticUpdateRelease);
}

// Always refreshes: the caller may have moved the release or another flag just before.
void RootViewModel::setUpdateFlag(bool &flag, bool value)
{
    flag = value;
    refresh();
}

void RootViewModel::checkAutomaticDirectUpdate()
{
    // A check during a download would offer a release whose download button is then ignored.
    if (m_isCheckingAutomaticUpdate || m_showingAutomaticUpdate || m_isDownloadingAutomaticUpdate
        || !m_services.update.latestRelease)
        return;
    // Set before the check starts, so a second call while it runs returns at the guard.
    setUpdateFlag(m_isCheckingAutomaticUpdate, true);
    QCoro::connect(runCheck(), this, [] {});
}

QCoro::Task<> RootViewModel::runCheck()
{
    // The model may be destroyed while awaiting; the guard stops any access after that.
    QPointer<RootViewModel> self = this;
    const std::optional<DirectLatestRelease> release = co_await m_services.update.latestRelease();
    if (!self)
        co_return;
    if (release) {
        const QString candidate = RootRules::releaseCandidate(*release);
        // A release is announced once: the candidate is stored before the prompt shows, so closing
        // without a download does not offer it again on the next check.
        const QString lastNotice = m_services.preferences.string(noticeKey).value_or(QString());
        if (AppVersionComparator::isNewerRelease(release->version, QString::number(release->build),
                                                 m_services.update.marketingVersion, m_services.update.buildVersion)
            && candidate != lastNotice) {
            m_services.preferences.setString(noticeKey, candidate);
            m_automaticUpdateRelease = release;
            m_showingAutomaticUpdate = true;
        }
    }
    // The notice fields above were set directly; this flag change carries the single refresh for
    // all of them.
    setUpdateFlag(m_isCheckingAutomaticUpdate, false);
}

void RootViewModel::downloadAutomaticDirectRelease(DirectLatestRelease release)
{
    // A second download while one runs, or with no download function, is ignored.
    if (m_isDownloadingAutomaticUpdate || !m_services.update.download)
        return;
    setUpdateFlag(m_isDownloadingAutomaticUpdate, true);
    QCoro::connect(runDownload(std::move(release)), this, [] {});
}

QCoro::Task<> RootViewModel::runDownload(DirectLatestRelease release)
{
    QPointer<RootViewModel> self = this;
    const std::optional<QString> path = co_await m_services.update.download(std::move(release));
    if (!self)
        co_return;
    if (path) {
        // On success the downloaded file is revealed on the desktop; on failure only the error
        // dialog flag is set.
        m_services.desktop.reveal(*path);
    } else {
        m_showingAutomaticUpdateDownloadError = true;
    }
    setUpdateFlag(m_isDownloadingAutomaticUpdate, false);
}

void RootViewModel::acceptAutomaticUpdate()
{
    // The release is taken out, so a repeated accept finds none and starts nothing.
    std::optional<DirectLatestRelease> release = std::exchange(m_automaticUpdateRelease, std::nullopt);
    setUpdateFlag(m_showingAutomaticUpdate, false);
    if (release)
        downloadAutomaticDirectRelease(std::move(*release));
}

void RootViewModel::closeAutomaticUpdate() { setUpdateFlag(m_showingAutomaticUpdate, false); }
void RootViewModel::confirmDownloadError() { setUpdateFlag(m_showingAutomaticUpdateDownloadError, false); }

// --- Events --------------------------------------------------------------------------------------

void RootViewModel::appeared()
{
    // The page is normalised and the account configured before shown is emitted, so listeners see
    // the restored page.
    normalizeRestoredPage();
    m_services.account.configureIfNeeded();
    Q_EMIT shown();
    // Queued behind the window's pending frame: starting the check sets up the network stack,
    // and the first page should not wait for that.
    QMetaObject::invokeMethod(this, &RootViewModel::checkAutomaticDirectUpdate, Qt::QueuedConnection);
}

// Loads the library and the three engines' persisted states, then runs maintenance.
QCoro::Task<> RootViewModel::startUp(QCoro::Task<> maintenance, std::function<bool()> cancelled)
{
    QPointer<RootViewModel> self = this;
    // Started together; only the waiting is ordered.
    QCoro::Task<> library = m_library.loadPersistedContent();
    QCoro::Task<> prompt = m_promptVM->reloadPersistedStateIfPristine();
    QCoro::Task<> faceSwap = m_faceSwapVM->reloadPersistedStateIfPristine();
    QCoro::Task<> productModel = m_productModelVM->reloadPersistedStateIfPristine();
    // Awaited in order though all four already run; the order only decides which is waited on
    // first.
    co_await std::move(library);
    co_await std::move(prompt);
    co_await std::move(faceSwap);
    co_await std::move(productModel);
    // Maintenance is awaited only while the model exists and cancelled() returns false.
    if (!self || cancelled())
        co_return;
    co_await std::move(maintenance);
}

void RootViewModel::becameActive()
{
    // The session is restored before the signed-in check, so a restored session also gets its
    // status refreshed.
    m_services.account.restorePersistedSessionIfNeeded();
    if (isSignedIn())
        m_services.account.refreshAccountStatus();
    checkAutomaticDirectUpdate();
    retakeOutputFolders();
    Q_EMIT activated();
}

void RootViewModel::reopen()
{
    // Every engine prepares before the library reload starts, which runs without being awaited.
    for (BatchViewModel *engine : {m_promptVM.get(), m_faceSwapVM.get(), m_productModelVM.get()})
        engine->prepareForReopen();
    QCoro::connect(m_library.loadPersistedContent(), this, [] {});
}

void RootViewModel::selectPage(const QVariant &object)
{
    // Anything but a string, including a null variant, is ignored.
    if (object.typeId() != QMetaType::QString)
        return;
    setPage(object.toString());
    normalizeRestoredPage();
}

void RootViewModel::quickAction(const QVariant &object)
{
    // Actions apply only on workflow pages, to the shown engine; unknown actions do nothing.
    if (!RootRules::isWorkflowPage(page()) || object.typeId() != QMetaType::QString)
        return;
    const QString action = object.toString();
    BatchViewModel &target = activeViewModel();
    if (action == QLatin1String("chooseOutput")) {
        if (!target.isRunning())
            target.requestOutputLocation();
    } else if (action == QLatin1String("revealOutput")) {
        target.revealOutput();
    } else if (action == QLatin1String("restoreTask")) {
        // Either the workflow's own snapshot file or the shared one is enough; restore runs only
        // into an empty queue.
        const bool hasSnapshot
            = m_services.persistence.hasBoundedRegularFile(QStringLiteral("active-%1.json").arg(rawValue(target.workflow())))
              || m_services.persistence.hasBoundedRegularFile(QStringLiteral("active.json"));
        if (hasSnapshot && target.jobs().isEmpty())
            target.restore();
    }
}

// The quit path waits a bounded time for what is tracked; the drafts are the last unsaved state.
// Nothing new is bought while the application quits: the runs stop, and the answers already on the
// wire land while the quit waits for them.
void RootViewModel::willTerminate()
{
    // Each engine stops and flushes its draft; every write returned is tracked so the quit can
    // wait for it.
    for (BatchViewModel *engine : {m_promptVM.get(), m_faceSwapVM.get(), m_productModelVM.get()}) {
        if (std::optional<PersistenceWrite> snapshot = engine->stopForQuit())
            m_services.pendingWrites.track(awaitWrite(*snapshot));
        if (std::optional<PersistenceWrite> write = engine->flushWorkflowDraft())
            m_services.pendingWrites.track(awaitWrite(*write));
    }
}

QString RootViewModel::promptOnlyPrompt() const { return m_promptVM->prompt(); }
void RootViewModel::setPromptOnlyPrompt(const QString &prompt) { m_promptVM->setPrompt(prompt); }
// Goes through setPage, so the preferences change drives the same updates as any page switch.
void RootViewModel::showPromptOnlyWorkspace() { setPage(RootRules::promptOnlyPage); }

} // namespace lumerant
