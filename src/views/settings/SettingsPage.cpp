/*
 * Backs the settings page: it reads and writes preferences with fixed defaults, turns them into
 * menu choices and titles, and gathers account, consent, service, update and data-folder state
 * into the numbered dialogs of SettingsDialogs. Every change the page shows ends in
 * m_notifier.notify(). Long work (service checks, notification authorization, update check and
 * download, history clearing, account deletion) runs as detached coroutines that hold the page
 * only through a QPointer and report back through finish methods if it still exists. appeared()
 * reads the consent and starts a periodic service check that disappeared() and the destructor
 * cancel.
 */
#include "views/settings/SettingsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSysInfo>

#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/AppInfo.h"
#include "base/Preferences.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "localisation/Localizer.h"
#include "model/GenerationOptions.h"
#include "service/AppVersionComparator.h"
#include "views/settings/BackendCloudServiceStatus.h"
#include "views/settings/DesktopNotificationAuthorization.h"
#include "views/settings/IssueReportMail.h"
#include "views/settings/PreferencesConsentRecord.h"
#include "views/settings/SystemSettingsDesktop.h"

namespace lumerant {

namespace {

// Returned for a version or build that the app info does not provide.
const QString emDash = QStringLiteral("\u2014");

QString versionText(const QString &key)
{
    return AppInfo::current().string(key).value_or(emDash);
}

// Position of the choice whose "value" equals value, or -1 when none does; e.g. in the appearance
// choices system, light, dark, "dark" gives 2 and an unknown stored value gives -1.
int indexIn(const QVariantList &choices, const QString &value)
{
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices.at(i).toMap().value(QStringLiteral("value")).toString() == value)
            return static_cast<int>(i);
    }
    return -1;
}

// Without a number in the running version or build there is nothing to compare a release with.
bool hasNumber(const QString &version)
{
    return !AppVersionComparator::components(version).isEmpty();
}

// Starts work that is not tied to the page: it runs to its end after the page is gone.
template <typename T>
void detach(QCoro::Task<T> task)
{
    // The completion callback is bound to the application object, not the page, and discards
    // whatever the task yields.
    QCoro::connect(std::move(task), QCoreApplication::instance(), [](auto &&...) {});
}

} // namespace

// The production wiring: the caller's objects are kept by address, so they must outlive the page,
// and new default implementations serve the service check, notification authorization, updates,
// desktop actions and consent record.
SettingsPageDependencies SettingsPageDependencies::standard(Localizer &localizer, LibraryStore &library, SettingsAccount &account,
                                                            Preferences &preferences, Clock &clock, const Persistence &persistence)
{
    SettingsPageDependencies deps;
    deps.preferences = &preferences;
    deps.localizer = &localizer;
    deps.library = &library;
    deps.account = &account;
    deps.clock = &clock;
    deps.serviceStatus = std::make_shared<BackendCloudServiceStatus>();
    deps.notifications = std::make_shared<DesktopNotificationAuthorization>();
    deps.updates = std::make_shared<DirectReleaseUpdates>();
    deps.desktop = std::make_shared<SystemSettingsDesktop>();
    deps.consent = std::make_shared<PreferencesConsentRecord>(preferences);
    // The base directory is copied into the lambda once, here, so every later call returns that
    // same path.
    deps.dataFolder = [base = persistence.base()] { return base; };
    return deps;
}

// Shared between the page and the running request coroutine, so both see the stale flag, and
// compared by pointer to tell one request from another.
struct SettingsPage::NotificationRequest
{
    // The switch changed after the request began: its answer is dropped.
    bool stale = false;
};

SettingsPage::SettingsPage(SettingsPageDependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_keepSignedInKey(keepSignedInPreferenceKey())
{
    // Precondition: the preferences, localizer, library, account and clock are set; the page calls
    // them without further checks.
    Q_ASSERT(m_deps.preferences && m_deps.localizer && m_deps.library && m_deps.account && m_deps.clock);
    // A caller that sets no data folder gets the persistence layer's default base directory.
    if (!m_deps.dataFolder)
        m_deps.dataFolder = &Persistence::defaultBaseDirectory;
    // Preference changes pass through preferenceChanged's key filter; language, selection, history
    // and account changes always refresh.
    connect(m_deps.preferences, &Preferences::changed, this, &SettingsPage::preferenceChanged);
    const auto notify = [this] { m_notifier.notify(); };
    connect(m_deps.localizer, &Localizer::languageChanged, this, notify);
    connect(m_deps.localizer, &Localizer::selectedChanged, this, notify);
    connect(m_deps.library, &LibraryStore::historyChanged, this, notify);
    connect(m_deps.account, &SettingsAccount::stateChanged, this, notify);
    m_notifier.remember();
}

SettingsPage::~SettingsPage()
{
    // Stops the periodic-check loop at its next wait.
    m_periodicChecks.cancel();
}

QString SettingsPage::keepSignedInPreferenceKey()
{
    // The sign-in service reads the same key: one keep-signed-in choice per distribution channel.
    const QString channel = KeychainAuthenticationSessionStore::currentDistributionChannel(AppInfo::current());
    return QStringLiteral("authenticationKeepSignedIn.") + KeychainAuthenticationSessionStore::normalizedChannel(channel);
}

QString SettingsPage::marketingVersion()
{
    // Static, so it can be read without a page; the dash is returned when the app info lacks the
    // key.
    return versionText(AppInfo::marketingVersionKey);
}

QString SettingsPage::buildVersion()
{
    return versionText(AppInfo::buildNumberKey);
}

QString SettingsPage::text(const QString &key) const
{
    return m_deps.localizer->t(key);
}

AppLanguage SettingsPage::language() const
{
    return m_deps.localizer->language();
}

void SettingsPage::preferenceChanged(const QString &key)
{
    // Only keys the page displays refresh it, plus the per-channel keep-signed-in key, which is
    // computed at construction and so cannot be a static entry.
    static const QStringList keys{appearanceKey, qualityKey, formatKey, providerKey, openOutputKey, safeModeKey, notificationsKey};
    if (keys.contains(key) || key == m_keepSignedInKey)
        m_notifier.notify();
}

// Preferences --------------------------------------------------------------------------------

QString SettingsPage::appearanceMode() const
{
    // With no stored value the mode reads as "system"; the getters below likewise fall back to
    // medium, jpeg, the default provider, no opening of output, safe mode on and notifications
    // off.
    return m_deps.preferences->string(appearanceKey).value_or(QStringLiteral("system"));
}

void SettingsPage::setAppearanceMode(const QString &value)
{
    // Setters store the value unchecked; appeared() replaces an unknown format or provider, while
    // an unknown quality or appearance stays and gives -1 as its menu index.
    m_deps.preferences->setString(appearanceKey, value);
}

QString SettingsPage::qualityRawValue() const
{
    return m_deps.preferences->string(qualityKey).value_or(QStringLiteral("medium"));
}

void SettingsPage::setQualityRawValue(const QString &value)
{
    m_deps.preferences->setString(qualityKey, value);
}

QString SettingsPage::formatRawValue() const
{
    return m_deps.preferences->string(formatKey).value_or(QStringLiteral("jpeg"));
}

void SettingsPage::setFormatRawValue(const QString &value)
{
    m_deps.preferences->setString(formatKey, value);
}

QString SettingsPage::providerRawValue() const
{
    return m_deps.preferences->string(providerKey).value_or(QStringLiteral("openai"));
}

void SettingsPage::setProviderRawValue(const QString &value)
{
    m_deps.preferences->setString(providerKey, value);
}

bool SettingsPage::openOutputOnFinish() const
{
    return m_deps.preferences->boolean(openOutputKey).value_or(false);
}

void SettingsPage::setOpenOutputOnFinish(bool value)
{
    m_deps.preferences->setBoolean(openOutputKey, value);
}

bool SettingsPage::customerSafeMode() const
{
    return m_deps.preferences->boolean(safeModeKey).value_or(true);
}

void SettingsPage::setCustomerSafeMode(bool value)
{
    m_deps.preferences->setBoolean(safeModeKey, value);
}

bool SettingsPage::generationNotificationsEnabled() const
{
    return m_deps.preferences->boolean(notificationsKey).value_or(false);
}

void SettingsPage::setGenerationNotificationsEnabled(bool value)
{
    // Switching off needs no permission and takes effect at once, also clearing the denied notice.
    if (!value) {
        // Written before anything else: a pending request sees the change and drops its answer.
        m_deps.preferences->setBoolean(notificationsKey, false);
        setNotificationPermissionDenied(false);
        return;
    }
    // Presses while a request is pending join it, unless the switch changed since it began.
    if (m_notificationRequest && !m_notificationRequest->stale)
        return;
    // Switching on writes nothing yet: the preference keeps its value until the answer arrives.
    // E.g. on (request A), off (A goes stale), on again: A is stale, so request B starts; A's
    // later answer is dropped and B's is written.
    m_notificationRequest = std::make_shared<NotificationRequest>();
    detach(runNotificationRequest(this, m_deps.preferences, m_deps.notifications, m_notificationRequest));
}

// Static, with guarded pointers and shared ownership, so it keeps running if the page or
// preferences go away meanwhile and checks each before use.
QCoro::Task<> SettingsPage::runNotificationRequest(QPointer<SettingsPage> page, QPointer<Preferences> preferences,
                                                   std::shared_ptr<NotificationAuthorization> authorization,
                                                   std::shared_ptr<NotificationRequest> request)
{
    // Without preferences there is nothing to watch or write.
    if (!preferences)
        co_return;
    // The watcher owns the connection, so resetting it after the wait ends the watching.
    auto watcher = std::make_unique<QObject>();
    QObject::connect(preferences, &Preferences::changed, watcher.get(), [request](const QString &key) {
        if (key == notificationsKey)
            request->stale = true;
    });
    const bool granted = co_await authorization->requestAuthorizationIfNeeded();
    watcher.reset();
    // The request is forgotten only if it is still the page's current one, so a newer request
    // stays for later presses to join.
    if (page && page->m_notificationRequest == request)
        page->m_notificationRequest.reset();
    // A switch change during the wait, or gone preferences, means the answer no longer applies.
    if (request->stale || !preferences)
        co_return;
    // A grant stores true; a refusal stores false and shows the denied notice.
    preferences->setBoolean(notificationsKey, granted);
    if (page)
        page->setNotificationPermissionDenied(!granted);
}

void SettingsPage::setNotificationPermissionDenied(bool denied)
{
    // Page state only, never stored; switching off clears it.
    m_notificationPermissionDenied = denied;
    m_notifier.notify();
}

bool SettingsPage::keepSignedIn() const
{
    // On when the channel's key holds no value.
    return m_deps.preferences->boolean(m_keepSignedInKey).value_or(true);
}

void SettingsPage::setKeepSignedIn(bool value)
{
    // The account is told at once, as well as the preference written.
    m_deps.preferences->setBoolean(m_keepSignedInKey, value);
    m_deps.account->setSessionPersistenceEnabled(value);
}

// Menus and overview -------------------------------------------------------------------------

QVariantList SettingsPage::choices(const QList<std::pair<QString, QString>> &valueAndTitle, const QString &current) const
{
    // Each option is a map of kind, value, title and checked; checked is true only for the entry
    // equal to current, so an unknown current value leaves none checked.
    QVariantList list;
    for (const auto &[value, title] : valueAndTitle) {
        list.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("option")},
                                {QStringLiteral("value"), value},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("checked"), value == current}});
    }
    return list;
}

QVariantList SettingsPage::languageChoices() const
{
    // Each language by its own name; only the automatic choice is translated.
    return choices({{QStringLiteral("system"), text(QStringLiteral("appearanceSystem"))},
                    {QStringLiteral("zhHans"), QStringLiteral("简体中文")},
                    {QStringLiteral("ko"), QStringLiteral("한국어")},
                    {QStringLiteral("en"), QStringLiteral("English")},
                    {QStringLiteral("ja"), QStringLiteral("日本語")}},
                   m_deps.localizer->selected());
}

QVariantList SettingsPage::appearanceChoices() const
{
    return choices({{QStringLiteral("system"), text(QStringLiteral("appearanceSystem"))},
                    {QStringLiteral("light"), text(QStringLiteral("appearanceLight"))},
                    {QStringLiteral("dark"), text(QStringLiteral("appearanceDark"))}},
                   appearanceMode());
}

QVariantList SettingsPage::qualityChoices() const
{
    return choices({{QStringLiteral("low"), text(QStringLiteral("qualityLow"))},
                    {QStringLiteral("medium"), text(QStringLiteral("qualityMedium"))},
                    {QStringLiteral("high"), text(QStringLiteral("qualityHigh"))}},
                   qualityRawValue());
}

QVariantList SettingsPage::formatChoices() const
{
    return choices({{QStringLiteral("jpeg"), text(QStringLiteral("formatJpeg"))}, {QStringLiteral("png"), text(QStringLiteral("formatPng"))}},
                   formatRawValue());
}

QVariantList SettingsPage::providerChoices() const
{
    return choices({{QStringLiteral("openai"), text(QStringLiteral("imageProviderOpenAI"))},
                    {QStringLiteral("grok"), text(QStringLiteral("imageProviderGrok"))},
                    {QStringLiteral("animeapi"), text(QStringLiteral("imageProviderAnimeAPI"))}},
                   providerRawValue());
}

int SettingsPage::languageIndex() const
{
    // Index of the selection in the same list the menu shows; -1 when the stored value is not
    // among them.
    return indexIn(languageChoices(), m_deps.localizer->selected());
}

int SettingsPage::appearanceIndex() const
{
    return indexIn(appearanceChoices(), appearanceMode());
}

int SettingsPage::qualityIndex() const
{
    return indexIn(qualityChoices(), qualityRawValue());
}

int SettingsPage::formatIndex() const
{
    return indexIn(formatChoices(), formatRawValue());
}

int SettingsPage::providerIndex() const
{
    return indexIn(providerChoices(), providerRawValue());
}

QString SettingsPage::selectedImageProvider() const
{
    // A stored raw value the enum does not know comes back as the default provider's raw value,
    // e.g. a stored "x" reads as the default.
    return rawValue(fromRawValue<ImageProvider>(providerRawValue()).value_or(ImageProvider::openAI));
}

QString SettingsPage::providerTitle() const
{
    // The value is already normalized, so the fallback only guards the parse.
    switch (fromRawValue<ImageProvider>(selectedImageProvider()).value_or(ImageProvider::openAI)) {
    case ImageProvider::grok:
        return text(QStringLiteral("imageProviderGrok"));
    case ImageProvider::animeAPI:
        return text(QStringLiteral("imageProviderAnimeAPI"));
    case ImageProvider::openAI:
        break;
    }
    return text(QStringLiteral("imageProviderOpenAI"));
}

QString SettingsPage::qualityTitle() const
{
    const QString quality = qualityRawValue();
    // Any value other than low or high reads as medium, matching the getter's default.
    if (quality == QLatin1String("low"))
        return text(QStringLiteral("qualityLow"));
    if (quality == QLatin1String("high"))
        return text(QStringLiteral("qualityHigh"));
    return text(QStringLiteral("qualityMedium"));
}

QString SettingsPage::formatTitle() const
{
    // Anything but png is titled JPEG, as appeared() stores jpeg for such values.
    return text(formatRawValue() == QLatin1String("png") ? QStringLiteral("formatPng") : QStringLiteral("formatJpeg"));
}

QString SettingsPage::currentVersionText() const
{
    // The translated text carries "%1" for the marketing version.
    return text(QStringLiteral("currentVersion")).replace(QLatin1String("%1"), marketingVersion());
}

QString SettingsPage::localHistoryCountText() const
{
    // The label, a space, then the count formatted for the current language.
    return text(QStringLiteral("localHistoryCount")) + u' ' + Localizer::number(m_deps.library->historyCount(), language());
}

bool SettingsPage::clearHistoryEnabled() const
{
    // Clearing is offered only with at least one history entry; requestClearHistory checks the
    // same.
    return m_deps.library->historyCount() > 0;
}

void SettingsPage::selectSection(Section section)
{
    // Selecting the current section again neither refreshes nor scrolls.
    if (section == m_selectedSection)
        return;
    m_selectedSection = section;
    m_notifier.notify();
    Q_EMIT scrollToSection(section);
}

// Appearance ---------------------------------------------------------------------------------

void SettingsPage::appeared()
{
    // The consent is read only here and after revoking, so a change made elsewhere shows at the
    // next appearance.
    m_consentAcceptedVersion = m_deps.consent->acceptedVersion();
    m_notifier.notify();
    const QString format = formatRawValue();
    // Stored values the menus do not offer are replaced: an unknown format becomes jpeg and an
    // unknown provider the default one.
    if (format != QLatin1String("jpeg") && format != QLatin1String("png"))
        setFormatRawValue(QStringLiteral("jpeg"));
    if (!fromRawValue<ImageProvider>(providerRawValue()))
        setProviderRawValue(QStringLiteral("openai"));

    // Cancelling first keeps a second appeared() without disappeared() from leaving two loops
    // running; each loop has its own token.
    m_periodicChecks.cancel();
    m_periodicChecks = CancelToken::create();
    // Unlike detach, the callback is bound to the page; the loop itself stops once the page is
    // gone or the token is cancelled.
    QCoro::connect(runPeriodicChecks(this, m_deps.clock, m_periodicChecks), this, [] {});
}

void SettingsPage::disappeared()
{
    // Stops further rounds; a check already in flight still finishes and updates the page.
    m_periodicChecks.cancel();
}

// Service check ------------------------------------------------------------------------------

void SettingsPage::checkCloudService()
{
    // One check at a time; finishServiceCheck clears the flag, also after a failure.
    if (m_checkingService)
        return;
    m_checkingService = true;
    m_notifier.notify();
    detach(runServiceCheck(this, m_deps.serviceStatus));
}

QCoro::Task<> SettingsPage::runServiceCheck(QPointer<SettingsPage> page, std::shared_ptr<CloudServiceStatus> status)
{
    // Shared ownership keeps the status service alive for the whole call, even after the page is
    // gone.
    const Result<bool, AppError> answer = co_await status->serviceStatus();
    if (page)
        page->finishServiceCheck(answer);
}

void SettingsPage::finishServiceCheck(const Result<bool, AppError> &status)
{
    // An error becomes a failure carrying it; true reads as available, false as unavailable.
    if (!status)
        m_serviceResult = ServiceCheckPresentation::failure(status.error());
    else
        m_serviceResult = status.value() ? ServiceCheckPresentation::available() : ServiceCheckPresentation::unavailable();
    m_checkingService = false;
    // The card shows the time the check finished, not when it began.
    m_lastServiceCheck = m_deps.clock->wallNow();
    m_notifier.notify();
}

QCoro::Task<> SettingsPage::runPeriodicChecks(QPointer<SettingsPage> page, Clock *clock, CancelToken token)
{
    // The first check runs at once on appearing, then one per serviceCheckInterval.
    while (page && !token.isCancelled()) {
        // Does nothing while a check still runs: that round is skipped, not queued.
        page->checkCloudService();
        const bool elapsed = co_await clock->sleep(serviceCheckInterval, token);
        // A wait that did not run its full interval ends the loop.
        if (!elapsed)
            co_return;
    }
}

QString SettingsPage::serviceStatusText() const
{
    // Empty until the first check finishes.
    return m_serviceResult ? m_serviceResult->statusText(language()) : QString();
}

bool SettingsPage::serviceStatusIsWarning() const
{
    return m_serviceResult && m_serviceResult->isWarning();
}

QString SettingsPage::lastServiceCheckText() const
{
    if (!m_lastServiceCheck)
        return {};
    // The check's wall time in local time, as a short time in the selected language's locale, put
    // into the translated "%1".
    const QString time = QLocale(Localizer::localeName(language())).toString(m_lastServiceCheck->toLocalTime().time(), QLocale::ShortFormat);
    return text(QStringLiteral("serviceLastChecked")).replace(QLatin1String("%1"), time);
}

// Data card ----------------------------------------------------------------------------------

QString SettingsPage::consentStatusText() const
{
    // No accepted version reads as not granted; otherwise the version number replaces "%d" in the
    // granted text.
    if (!m_consentAcceptedVersion)
        return text(QStringLiteral("aiDataConsentNotGranted"));
    return text(QStringLiteral("aiDataConsentGranted")).replace(QLatin1String("%d"), QString::number(*m_consentAcceptedVersion));
}

bool SettingsPage::revokeConsentEnabled() const
{
    // Revoking is offered only for the current consent version: an older accepted version, or
    // none, compares unequal and disables it.
    return m_consentAcceptedVersion == currentConsentVersion;
}

bool SettingsPage::isSignedIn() const
{
    return m_deps.account->isSignedIn();
}

bool SettingsPage::isDeletingAccount() const
{
    return m_deps.account->isDeletingAccount();
}

bool SettingsPage::deleteAccountEnabled() const
{
    // Deletion is offered only while the account runs no operation.
    return !m_deps.account->isWorking();
}

QString SettingsPage::accountDeletionTitle() const
{
    // The deletion texts come from the account, in the current language.
    return m_deps.account->deletionText(SettingsAccount::DeletionText::title, language());
}

QString SettingsPage::accountDeletionSummary() const
{
    return m_deps.account->deletionText(SettingsAccount::DeletionText::summary, language());
}

QString SettingsPage::accountDeletionWorking() const
{
    return m_deps.account->deletionText(SettingsAccount::DeletionText::working, language());
}

void SettingsPage::viewAIDataConsent()
{
    // Only sets the flag; dialog 2 appears from it, and its close button clears it.
    m_showAIDataDisclosureDetails = true;
    m_notifier.notify();
}

void SettingsPage::requestRevokeAIDataConsent()
{
    // Each request method repeats its button's enabled check, so a press that arrives after the
    // state changed opens nothing.
    if (!revokeConsentEnabled())
        return;
    m_showRevokeAIDataConsentConfirmation = true;
    m_notifier.notify();
}

void SettingsPage::requestClearHistory()
{
    if (!clearHistoryEnabled())
        return;
    m_showClearHistoryConfirmation = true;
    m_notifier.notify();
}

void SettingsPage::requestDeleteAccount()
{
    // Needs a signed-in account that is not busy.
    if (!isSignedIn() || !deleteAccountEnabled())
        return;
    m_showingDeleteConfirmation = true;
    m_notifier.notify();
}

void SettingsPage::openAppData()
{
    // mkpath also succeeds when the folder already exists, so a failure means it could not be
    // created.
    const QString folder = m_deps.dataFolder();
    if (!QDir().mkpath(folder)) {
        setAppDataError(QStringLiteral("openAppDataFailedMessage"));
        return;
    }
    // The folder exists: a failure now means that nothing on this desktop shows folders.
    QCoro::connect(m_deps.desktop->showFolder(folder), this, [this](bool shown) {
        if (!shown)
            setAppDataError(QStringLiteral("folderOpenerUnavailable"));
    });
}

void SettingsPage::setAppDataError(const QString &messageKey)
{
    // The text is translated when the error occurs and kept as it is, so a later language change
    // leaves it unchanged.
    m_appDataErrorMessage = text(messageKey);
    m_notifier.notify();
}

// About card ---------------------------------------------------------------------------------

QString SettingsPage::websiteText() const
{
    // The links are rebuilt from the app info on every call.
    return MakerLinks::configured().websiteText();
}

QUrl SettingsPage::websiteURL() const
{
    return MakerLinks::configured().websiteURL();
}

QString SettingsPage::supportAddress() const
{
    return MakerLinks::configured().supportAddress;
}

QUrl SettingsPage::supportMailURL() const
{
    return MakerLinks::configured().supportMailURL();
}

QUrl SettingsPage::privacyPolicyURL() const
{
    return MakerLinks::configured().privacyPolicyURL();
}

QUrl SettingsPage::termsOfServiceURL() const
{
    return MakerLinks::configured().termsOfServiceURL();
}

QUrl SettingsPage::issueReportURL() const
{
    // Subject: the fixed prefix, then the translated title; body: the template with the version
    // for "%1" and the OS name for "%2".
    const QString subject = QString::fromLatin1(IssueReportMail::subjectPrefix) + text(QStringLiteral("reportIssue"));
    const QString body = text(QStringLiteral("reportIssueTemplate"))
                             .replace(QLatin1String("%1"), marketingVersion())
                             .replace(QLatin1String("%2"), QSysInfo::prettyProductName());
    // Invalid when no support address is configured.
    return IssueReportMail::url(supportAddress(), subject, body);
}

void SettingsPage::reportIssue()
{
    const QUrl url = issueReportURL();
    // An invalid link opens nothing and shows no error.
    if (url.isValid())
        m_deps.desktop->openUrl(url);
}

// Update check -------------------------------------------------------------------------------

void SettingsPage::checkForUpdates()
{
    if (m_isCheckingUpdate)
        return;
    // Clearing the download URL first keeps the download button from offering the last check's
    // release while this one runs.
    m_isCheckingUpdate = true;
    m_updateDownloadURL.reset();
    m_notifier.notify();
    // The versions are read now and passed by value, so the result is compared with the versions
    // the check was made for.
    detach(runUpdateCheck(this, m_deps.updates, marketingVersion(), buildVersion()));
}

QCoro::Task<> SettingsPage::runUpdateCheck(QPointer<SettingsPage> page, std::shared_ptr<ReleaseUpdates> updates,
                                           QString marketingVersion, QString buildVersion)
{
    const auto outcome = co_await updates->latestRelease(marketingVersion, buildVersion);
    if (page)
        page->finishUpdateCheck(outcome, marketingVersion, buildVersion);
}

void SettingsPage::finishUpdateCheck(const Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError> &outcome,
                                     const QString &runningVersion, const QString &runningBuild)
{
    // A failed check and a check that found no release both give no release.
    const std::optional<DirectLatestRelease> release = outcome ? outcome.value() : std::nullopt;
    // E.g. version "1.3" with build 5 gives "1.3.5".
    const QString releaseText = release ? release->version + u'.' + QString::number(release->build) : QString();
    // Cases in order: the check succeeded but found nothing; it failed, or the running version or
    // build has no number to compare; the comparator reports the release newer; otherwise up to
    // date.
    if (outcome && !release) {
        m_updateAlertTitle = text(QStringLiteral("noPublicRelease"));
        m_updateAlertMessage = text(QStringLiteral("noPublicReleaseMessage"));
    } else if (!outcome || !hasNumber(runningVersion) || !hasNumber(runningBuild)) {
        m_updateAlertTitle = text(QStringLiteral("updateCheckFailed"));
        m_updateAlertMessage = text(QStringLiteral("updateCheckFailedMessage"));
    } else if (AppVersionComparator::isNewerRelease(release->version, QString::number(release->build), runningVersion, runningBuild)) {
        m_updateAlertTitle = text(QStringLiteral("updateAvailable"));
        m_updateAlertMessage = text(QStringLiteral("updateAvailableMessage"))
                                   .replace(QLatin1String("%1"), runningVersion)
                                   .replace(QLatin1String("%2"), releaseText);
        // Only this case sets a download URL, which turns dialog 6 into a download offer; the
        // other cases leave m_updateRelease as it was, but the download action requires both.
        m_updateDownloadURL = release->downloadURL;
        m_updateRelease = release;
    } else {
        m_updateAlertTitle = text(QStringLiteral("upToDate"));
        m_updateAlertMessage = text(QStringLiteral("upToDateMessage")).replace(QLatin1String("%1"), runningVersion);
    }
    // In every case the check ends and its alert shows.
    m_isCheckingUpdate = false;
    m_showUpdateAlert = true;
    m_notifier.notify();
}

void SettingsPage::downloadDirectRelease(DirectLatestRelease release)
{
    // One download at a time.
    if (m_isDownloadingUpdate)
        return;
    m_isDownloadingUpdate = true;
    m_notifier.notify();
    detach(runDownload(this, m_deps.updates, m_deps.desktop, std::move(release)));
}

QCoro::Task<> SettingsPage::runDownload(QPointer<SettingsPage> page, std::shared_ptr<ReleaseUpdates> updates,
                                        std::shared_ptr<SettingsDesktop> desktop, DirectLatestRelease release)
{
    // On success the result is the path of the saved file.
    const Result<QString, DirectReleaseDownloadError> outcome = co_await updates->downloadVerified(std::move(release));
    if (page)
        page->finishDownload(outcome);
    // The file is revealed even when the page is gone, since the desktop service is shared.
    if (outcome)
        desktop->reveal(outcome.value());
}

void SettingsPage::finishDownload(const Result<QString, DirectReleaseDownloadError> &outcome)
{
    // The found release is used up either way: dialog 6 no longer offers a download.
    m_updateDownloadURL.reset();
    m_updateRelease.reset();
    if (outcome) {
        m_updateAlertTitle = text(QStringLiteral("updateDownloaded"));
        // The saved path replaces "%1" in the message.
        m_updateAlertMessage = text(QStringLiteral("updateDownloadedMessage")).replace(QLatin1String("%1"), outcome.value());
    } else {
        m_updateAlertTitle = text(QStringLiteral("updateDownloadFailed"));
        m_updateAlertMessage = text(QStringLiteral("updateDownloadFailedMessage"));
    }
    m_isDownloadingUpdate = false;
    m_showUpdateAlert = true;
    m_notifier.notify();
}

// Dialogs ------------------------------------------------------------------------------------

SettingsDialogInputs SettingsPage::dialogInputs() const
{
    // Positional: the order must follow the fields of SettingsDialogInputs. The deletion error is
    // read live from the account, and the download offer follows the presence of the URL.
    return {
        m_showClearHistoryConfirmation,
        m_showAIDataDisclosureDetails,
        m_showingDeleteConfirmation,
        m_deps.account->accountDeletionErrorMessage(),
        m_showRevokeAIDataConsentConfirmation,
        m_showUpdateAlert,
        m_updateAlertTitle,
        m_updateAlertMessage,
        m_updateDownloadURL.has_value(),
        m_appDataErrorMessage,
    };
}

QList<SettingsDialog> SettingsPage::dialogs() const
{
    // Deletion texts are fetched from the account in the current language each time a dialog is
    // built.
    const auto deletionText = [this](SettingsAccount::DeletionText key) { return m_deps.account->deletionText(key, language()); };
    // Rebuilt from the current state on every call, never cached.
    return SettingsDialogs::shown(dialogInputs(), language(), deletionText);
}

QVariantList SettingsPage::dialogsVariant() const
{
    QVariantList list;
    for (const SettingsDialog &dialog : dialogs())
        list.append(dialog.toVariant());
    return list;
}

void SettingsPage::dialogPrimary(int number)
{
    // The number is looked up among the dialogs shown now, so a press on a dialog that has since
    // gone does nothing.
    for (const SettingsDialog &dialog : dialogs()) {
        if (dialog.number == number)
            return runDialogAction(dialog.primaryAction, number);
    }
}

void SettingsPage::dialogSecondary(int number)
{
    for (const SettingsDialog &dialog : dialogs()) {
        // A dialog without a secondary title has no secondary button, so its secondary action
        // never runs.
        if (dialog.number == number && !dialog.secondaryTitle.isEmpty())
            return runDialogAction(dialog.secondaryAction, number);
    }
}

void SettingsPage::runDialogAction(SettingsDialogAction action, int number)
{
    // Clearing history and deleting the account close first, then start their work and return;
    // every other action falls through to the close below.
    switch (action) {
    case SettingsDialogAction::close:
        break;
    case SettingsDialogAction::clearHistory:
        closeDialog(number);
        detach(m_deps.library->clearHistory());
        return;
    case SettingsDialogAction::deleteAccount:
        closeDialog(number);
        detach(m_deps.account->deleteAccount());
        return;
    case SettingsDialogAction::dismissDeletionError:
        m_deps.account->clearAccountDeletionErrorMessage();
        break;
    case SettingsDialogAction::revokeConsent:
        revokeConsent();
        break;
    case SettingsDialogAction::downloadUpdate:
        // Only the verified download: opening the URL elsewhere would hand out an unchecked file.
        if (m_updateDownloadURL && m_updateRelease)
            downloadDirectRelease(*m_updateRelease);
        break;
    case SettingsDialogAction::dismissAppDataError:
        m_appDataErrorMessage.reset();
        break;
    }
    // Every remaining path ends with the dialog's flag cleared and a refresh.
    closeDialog(number);
}

void SettingsPage::revokeConsent()
{
    // Revoked, then read back rather than set to none, so the page shows whatever the record now
    // holds.
    m_deps.consent->revoke();
    m_consentAcceptedVersion = m_deps.consent->acceptedVersion();
    m_notifier.notify();
}

void SettingsPage::closeDialog(int number)
{
    // The numbers are those of SettingsDialogs::dialog; a renumbered dialog must change here too.
    switch (number) {
    case 1:
        m_showClearHistoryConfirmation = false;
        break;
    case 2:
        m_showAIDataDisclosureDetails = false;
        break;
    case 3:
        m_showingDeleteConfirmation = false;
        break;
    case 5:
        m_showRevokeAIDataConsentConfirmation = false;
        break;
    case 6:
        m_showUpdateAlert = false;
        break;
    default: // 4 and 7 have no flag: their action cleared their text
        break;
    }
    m_notifier.notify();
}

} // namespace lumerant
