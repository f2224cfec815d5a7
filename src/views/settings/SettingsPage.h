#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "base/CancelToken.h"
#include "base/Clock.h"
#include "base/PropertyChangeNotifier.h"
#include "views/root/ReleaseUpdates.h"
#include "views/settings/ServiceCheckPresentation.h"
#include "views/settings/SettingsDialogs.h"
#include "views/settings/SettingsServices.h"

namespace lumerant {

class LibraryStore;
class Localizer;
class Persistence;
class Preferences;

// What the settings page works with; the stores outlive the page, the seams are shared with the
// work the page starts.
struct SettingsPageDependencies
{
    Preferences *preferences = nullptr;
    Localizer *localizer = nullptr;
    LibraryStore *library = nullptr;
    SettingsAccount *account = nullptr;
    Clock *clock = &Clock::system();
    std::shared_ptr<CloudServiceStatus> serviceStatus;
    std::shared_ptr<NotificationAuthorization> notifications;
    std::shared_ptr<ReleaseUpdates> updates;
    std::shared_ptr<SettingsDesktop> desktop;
    std::shared_ptr<ConsentRecord> consent;
    // The data folder, from the same function the documents' store uses.
    std::function<QString()> dataFolder;

    // The running application's over the root's preferences, clock and data folder: the
    // configured backend, the session bus and the desktop's handlers.
    static SettingsPageDependencies standard(Localizer &localizer, LibraryStore &library, SettingsAccount &account,
                                             Preferences &preferences, Clock &clock, const Persistence &persistence);
};

// The settings page's object, made and dropped with the page: the preferences it edits with their
// defaults, its view state, the dialogs and the page's operations. QML draws it and decides
// nothing.
//
// Work the page starts runs to its end after the page is gone, holding only a QPointer to it:
// results meant for the view are then dropped, while the notification preference and the reveal
// of a downloaded file still happen. The periodic service check ends with the page.
class SettingsPage : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)
    QML_ELEMENT
    QML_UNCREATABLE("made by the page host with its stores")

    // Preferences; each follows changes made elsewhere.
    Q_PROPERTY(QString appearanceMode READ appearanceMode WRITE setAppearanceMode NOTIFY appearanceModeChanged)
    Q_PROPERTY(QString qualityRawValue READ qualityRawValue WRITE setQualityRawValue NOTIFY qualityRawValueChanged)
    Q_PROPERTY(QString formatRawValue READ formatRawValue WRITE setFormatRawValue NOTIFY formatRawValueChanged)
    Q_PROPERTY(QString providerRawValue READ providerRawValue WRITE setProviderRawValue NOTIFY providerRawValueChanged)
    Q_PROPERTY(bool openOutputOnFinish READ openOutputOnFinish WRITE setOpenOutputOnFinish NOTIFY openOutputOnFinishChanged)
    Q_PROPERTY(bool customerSafeMode READ customerSafeMode WRITE setCustomerSafeMode NOTIFY customerSafeModeChanged)
    Q_PROPERTY(bool generationNotificationsEnabled READ generationNotificationsEnabled WRITE setGenerationNotificationsEnabled
                   NOTIFY generationNotificationsEnabledChanged)
    Q_PROPERTY(bool keepSignedIn READ keepSignedIn WRITE setKeepSignedIn NOTIFY keepSignedInChanged)
    Q_PROPERTY(QString keepSignedInKey READ keepSignedInKey CONSTANT)

    // Menu entries (rows of the design system's choice menu, in order) and positions; -1 when the stored value matches
    // no entry, so that the menu shows nothing selected.
    Q_PROPERTY(QVariantList languageChoices READ languageChoices NOTIFY languageChoicesChanged)
    Q_PROPERTY(QVariantList appearanceChoices READ appearanceChoices NOTIFY appearanceChoicesChanged)
    Q_PROPERTY(QVariantList qualityChoices READ qualityChoices NOTIFY qualityChoicesChanged)
    Q_PROPERTY(QVariantList formatChoices READ formatChoices NOTIFY formatChoicesChanged)
    Q_PROPERTY(QVariantList providerChoices READ providerChoices NOTIFY providerChoicesChanged)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY languageIndexChanged)
    Q_PROPERTY(int appearanceIndex READ appearanceIndex NOTIFY appearanceIndexChanged)
    Q_PROPERTY(int qualityIndex READ qualityIndex NOTIFY qualityIndexChanged)
    Q_PROPERTY(int formatIndex READ formatIndex NOTIFY formatIndexChanged)
    Q_PROPERTY(int providerIndex READ providerIndex NOTIFY providerIndexChanged)

    // Overview.
    Q_PROPERTY(QString selectedImageProvider READ selectedImageProvider NOTIFY selectedImageProviderChanged)
    Q_PROPERTY(QString providerTitle READ providerTitle NOTIFY providerTitleChanged)
    Q_PROPERTY(QString qualityTitle READ qualityTitle NOTIFY qualityTitleChanged)
    Q_PROPERTY(QString formatTitle READ formatTitle NOTIFY formatTitleChanged)
    Q_PROPERTY(QString marketingVersion READ marketingVersion CONSTANT)
    Q_PROPERTY(QString buildVersion READ buildVersion CONSTANT)
    Q_PROPERTY(QString currentVersionText READ currentVersionText NOTIFY currentVersionTextChanged)
    Q_PROPERTY(QString localHistoryCountText READ localHistoryCountText NOTIFY localHistoryCountTextChanged)
    Q_PROPERTY(bool clearHistoryEnabled READ clearHistoryEnabled NOTIFY clearHistoryEnabledChanged)
    Q_PROPERTY(Section selectedSection READ selectedSection WRITE selectSection NOTIFY selectedSectionChanged)

    // Service check.
    Q_PROPERTY(bool checkingService READ checkingService NOTIFY checkingServiceChanged)
    Q_PROPERTY(bool hasServiceResult READ hasServiceResult NOTIFY hasServiceResultChanged)
    Q_PROPERTY(QString serviceStatusText READ serviceStatusText NOTIFY serviceStatusTextChanged)
    Q_PROPERTY(bool serviceStatusIsWarning READ serviceStatusIsWarning NOTIFY serviceStatusIsWarningChanged)
    Q_PROPERTY(QString lastServiceCheckText READ lastServiceCheckText NOTIFY lastServiceCheckTextChanged)

    // Render card.
    Q_PROPERTY(bool notificationPermissionDenied READ notificationPermissionDenied NOTIFY notificationPermissionDeniedChanged)

    // Data card.
    Q_PROPERTY(QString consentStatusText READ consentStatusText NOTIFY consentStatusTextChanged)
    Q_PROPERTY(bool revokeConsentEnabled READ revokeConsentEnabled NOTIFY revokeConsentEnabledChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool isDeletingAccount READ isDeletingAccount NOTIFY isDeletingAccountChanged)
    Q_PROPERTY(bool deleteAccountEnabled READ deleteAccountEnabled NOTIFY deleteAccountEnabledChanged)
    Q_PROPERTY(QString accountDeletionTitle READ accountDeletionTitle NOTIFY accountDeletionTitleChanged)
    Q_PROPERTY(QString accountDeletionSummary READ accountDeletionSummary NOTIFY accountDeletionSummaryChanged)
    Q_PROPERTY(QString accountDeletionWorking READ accountDeletionWorking NOTIFY accountDeletionWorkingChanged)

    // About card.
    Q_PROPERTY(QString websiteText READ websiteText CONSTANT)
    Q_PROPERTY(QUrl websiteURL READ websiteURL CONSTANT)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    Q_PROPERTY(QUrl supportMailURL READ supportMailURL CONSTANT)
    Q_PROPERTY(QUrl privacyPolicyURL READ privacyPolicyURL CONSTANT)
    Q_PROPERTY(QUrl termsOfServiceURL READ termsOfServiceURL CONSTANT)

    // Update check and the dialogs.
    Q_PROPERTY(bool isCheckingUpdate READ isCheckingUpdate NOTIFY isCheckingUpdateChanged)
    Q_PROPERTY(bool isDownloadingUpdate READ isDownloadingUpdate NOTIFY isDownloadingUpdateChanged)
    Q_PROPERTY(QVariantList dialogs READ dialogsVariant NOTIFY dialogsChanged)

public:
    // The page's sections, in the order of their cards and sidebar buttons.
    enum class Section { General, Api, Render, Data, About };
    Q_ENUM(Section)

    static inline const QString appearanceKey = QStringLiteral("appearanceMode");
    static inline const QString qualityKey = QStringLiteral("aiImageQuality");
    static inline const QString formatKey = QStringLiteral("aiImageFormat");
    static inline const QString providerKey = QStringLiteral("aiImageProvider");
    static inline const QString openOutputKey = QStringLiteral("aiOpenOutputOnFinish");
    static inline const QString safeModeKey = QStringLiteral("customerSafeMode");
    static inline const QString notificationsKey = QStringLiteral("aiGenerationNotificationsEnabled");
    static constexpr qint64 currentConsentVersion = 5;
    static constexpr std::chrono::seconds serviceCheckInterval{60};

    explicit SettingsPage(SettingsPageDependencies dependencies, QObject *parent = nullptr);
    ~SettingsPage() override;

    // "authenticationKeepSignedIn.<normalised distribution channel>", the key the sign-in service reads.
    static QString keepSignedInPreferenceKey();
    // The bundle's version texts, "—" when missing or not text.
    static QString marketingVersion();
    static QString buildVersion();

    QString appearanceMode() const;
    void setAppearanceMode(const QString &value);
    QString qualityRawValue() const;
    void setQualityRawValue(const QString &value);
    QString formatRawValue() const;
    void setFormatRawValue(const QString &value);
    QString providerRawValue() const;
    void setProviderRawValue(const QString &value);
    bool openOutputOnFinish() const;
    void setOpenOutputOnFinish(bool value);
    bool customerSafeMode() const;
    void setCustomerSafeMode(bool value);
    bool generationNotificationsEnabled() const;
    // Off stores false at once; on stores only what the desktop's notification service answers.
    void setGenerationNotificationsEnabled(bool value);
    bool keepSignedIn() const;
    void setKeepSignedIn(bool value);
    QString keepSignedInKey() const { return m_keepSignedInKey; }

    QVariantList languageChoices() const;
    QVariantList appearanceChoices() const;
    QVariantList qualityChoices() const;
    QVariantList formatChoices() const;
    QVariantList providerChoices() const;
    int languageIndex() const;
    int appearanceIndex() const;
    int qualityIndex() const;
    int formatIndex() const;
    int providerIndex() const;

    QString selectedImageProvider() const;
    QString providerTitle() const;
    QString qualityTitle() const;
    QString formatTitle() const;
    QString currentVersionText() const;
    QString localHistoryCountText() const;
    bool clearHistoryEnabled() const;
    Section selectedSection() const { return m_selectedSection; }
    void selectSection(Section section);

    bool checkingService() const { return m_checkingService; }
    const std::optional<ServiceCheckPresentation> &serviceResult() const { return m_serviceResult; }
    const std::optional<QDateTime> &lastServiceCheck() const { return m_lastServiceCheck; }
    bool hasServiceResult() const { return m_serviceResult.has_value(); }
    QString serviceStatusText() const;
    bool serviceStatusIsWarning() const;
    // "Last checked 2:05 PM": the short time in the interface language's locale; empty before a check.
    QString lastServiceCheckText() const;

    bool notificationPermissionDenied() const { return m_notificationPermissionDenied; }

    std::optional<qint64> consentAcceptedVersion() const { return m_consentAcceptedVersion; }
    QString consentStatusText() const;
    bool revokeConsentEnabled() const;
    bool isSignedIn() const;
    bool isDeletingAccount() const;
    bool deleteAccountEnabled() const;
    QString accountDeletionTitle() const;
    QString accountDeletionSummary() const;
    QString accountDeletionWorking() const;

    QString websiteText() const;
    QUrl websiteURL() const;
    QString supportAddress() const;
    QUrl supportMailURL() const;
    QUrl privacyPolicyURL() const;
    QUrl termsOfServiceURL() const;
    // The issue mail as it is handed to the mail client; invalid without a support address.
    QUrl issueReportURL() const;

    bool isCheckingUpdate() const { return m_isCheckingUpdate; }
    bool isDownloadingUpdate() const { return m_isDownloadingUpdate; }
    const std::optional<QUrl> &updateDownloadURL() const { return m_updateDownloadURL; }
    const std::optional<DirectLatestRelease> &updateRelease() const { return m_updateRelease; }
    const std::optional<QString> &appDataErrorMessage() const { return m_appDataErrorMessage; }

    SettingsDialogInputs dialogInputs() const;
    QList<SettingsDialog> dialogs() const;
    QVariantList dialogsVariant() const;

    // Called by the view when the page appears and disappears: appearing reads the consent,
    // normalises the stored format and provider and starts the periodic service check.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();

    Q_INVOKABLE void checkCloudService();
    Q_INVOKABLE void checkForUpdates();
    void downloadDirectRelease(DirectLatestRelease release);
    Q_INVOKABLE void openAppData();
    Q_INVOKABLE void reportIssue();
    // The about card's links, opened by the desktop like every other address the page opens.
    Q_INVOKABLE void openWebsite() { m_deps.desktop->openUrl(websiteURL()); }
    Q_INVOKABLE void openSupportMail() { m_deps.desktop->openUrl(supportMailURL()); }
    Q_INVOKABLE void openPrivacyPolicy() { m_deps.desktop->openUrl(privacyPolicyURL()); }
    Q_INVOKABLE void openTermsOfService() { m_deps.desktop->openUrl(termsOfServiceURL()); }

    // The data card's buttons: each shows its dialog.
    Q_INVOKABLE void viewAIDataConsent();
    Q_INVOKABLE void requestRevokeAIDataConsent();
    Q_INVOKABLE void requestClearHistory();
    Q_INVOKABLE void requestDeleteAccount();

    // The dialog buttons, by dialog number.
    Q_INVOKABLE void dialogPrimary(int number);
    Q_INVOKABLE void dialogSecondary(int number);

Q_SIGNALS:
    void appearanceModeChanged();
    void qualityRawValueChanged();
    void formatRawValueChanged();
    void providerRawValueChanged();
    void openOutputOnFinishChanged();
    void customerSafeModeChanged();
    void generationNotificationsEnabledChanged();
    void keepSignedInChanged();
    void languageChoicesChanged();
    void appearanceChoicesChanged();
    void qualityChoicesChanged();
    void formatChoicesChanged();
    void providerChoicesChanged();
    void languageIndexChanged();
    void appearanceIndexChanged();
    void qualityIndexChanged();
    void formatIndexChanged();
    void providerIndexChanged();
    void selectedImageProviderChanged();
    void providerTitleChanged();
    void qualityTitleChanged();
    void formatTitleChanged();
    void currentVersionTextChanged();
    void localHistoryCountTextChanged();
    void clearHistoryEnabledChanged();
    void selectedSectionChanged();
    // The detail list scrolls the section's card to the top.
    void scrollToSection(lumerant::SettingsPage::Section section);
    void checkingServiceChanged();
    void hasServiceResultChanged();
    void serviceStatusTextChanged();
    void serviceStatusIsWarningChanged();
    void lastServiceCheckTextChanged();
    void notificationPermissionDeniedChanged();
    void consentStatusTextChanged();
    void revokeConsentEnabledChanged();
    void isSignedInChanged();
    void isDeletingAccountChanged();
    void deleteAccountEnabledChanged();
    void accountDeletionTitleChanged();
    void accountDeletionSummaryChanged();
    void accountDeletionWorkingChanged();
    void isCheckingUpdateChanged();
    void isDownloadingUpdateChanged();
    void dialogsChanged();

private:
    struct NotificationRequest;

    QString text(const QString &key) const;
    QVariantList choices(const QList<std::pair<QString, QString>> &valueAndTitle, const QString &current) const;
    AppLanguage language() const;
    void preferenceChanged(const QString &key);
    void runDialogAction(SettingsDialogAction action, int number);
    void closeDialog(int number);
    void revokeConsent();
    void finishServiceCheck(const Result<bool, AppError> &status);
    void finishUpdateCheck(const Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError> &outcome,
                           const QString &runningVersion, const QString &runningBuild);
    void finishDownload(const Result<QString, DirectReleaseDownloadError> &outcome);
    void setNotificationPermissionDenied(bool denied);
    void setAppDataError(const QString &messageKey);

    static QCoro::Task<> runServiceCheck(QPointer<SettingsPage> page, std::shared_ptr<CloudServiceStatus> status);
    static QCoro::Task<> runPeriodicChecks(QPointer<SettingsPage> page, Clock *clock, CancelToken token);
    static QCoro::Task<> runNotificationRequest(QPointer<SettingsPage> page, QPointer<Preferences> preferences,
                                                std::shared_ptr<NotificationAuthorization> authorization,
                                                std::shared_ptr<NotificationRequest> request);
    static QCoro::Task<> runUpdateCheck(QPointer<SettingsPage> page, std::shared_ptr<ReleaseUpdates> updates,
                                        QString marketingVersion, QString buildVersion);
    static QCoro::Task<> runDownload(QPointer<SettingsPage> page, std::shared_ptr<ReleaseUpdates> updates,
                                     std::shared_ptr<SettingsDesktop> desktop, DirectLatestRelease release);

    SettingsPageDependencies m_deps;
    const QString m_keepSignedInKey;

    std::optional<ServiceCheckPresentation> m_serviceResult;
    bool m_checkingService = false;
    std::optional<QDateTime> m_lastServiceCheck;
    CancelToken m_periodicChecks;

    bool m_showClearHistoryConfirmation = false;
    bool m_showUpdateAlert = false;
    bool m_isCheckingUpdate = false;
    QString m_updateAlertTitle;
    QString m_updateAlertMessage;
    std::optional<QUrl> m_updateDownloadURL;
    std::optional<DirectLatestRelease> m_updateRelease;
    bool m_isDownloadingUpdate = false;
    bool m_showAIDataDisclosureDetails = false;
    bool m_showingDeleteConfirmation = false;
    bool m_showRevokeAIDataConsentConfirmation = false;
    std::optional<qint64> m_consentAcceptedVersion;
    bool m_notificationPermissionDenied = false;
    std::optional<QString> m_appDataErrorMessage;
    Section m_selectedSection = Section::General;

    std::shared_ptr<NotificationRequest> m_notificationRequest;
    // Every read-out is derived from the page's state and its stores: after any change the
    // notifier tells each read-out whose value moved.
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
