#pragma once

#include <optional>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "base/PropertyChangeNotifier.h"

namespace lumerant {

class AccountAvatarImages;
class AccountAvatarModel;
class AuthenticationAccess;
class Localizer;

// The account sheet: what it shows signed out and signed in, its three dialogs and its one task,
// the account-status refresh that runs once for each signed-in identity while the sheet is open.
class AccountSheetModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSheetModel)
    QML_ELEMENT
    QML_UNCREATABLE("made by the page host with the sign-in service")
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool showsSubtitle READ showsSubtitle NOTIFY showsSubtitleChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool contentEnabled READ contentEnabled NOTIFY contentEnabledChanged)

    Q_PROPERTY(QString displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(QString organizationName READ organizationName NOTIFY organizationNameChanged)
    Q_PROPERTY(bool showsOrganization READ showsOrganization NOTIFY showsOrganizationChanged)
    // "pending", "standard", "organization" or "employee".
    Q_PROPERTY(QString verificationStatus READ verificationStatus NOTIFY verificationStatusChanged)
    Q_PROPERTY(bool showsProviderCapsule READ showsProviderCapsule NOTIFY showsProviderCapsuleChanged)
    Q_PROPERTY(QString providerCapsuleText READ providerCapsuleText NOTIFY providerCapsuleTextChanged)
    Q_PROPERTY(lumerant::AccountAvatarModel *avatar READ avatar CONSTANT)

    Q_PROPERTY(bool showsStatusRow READ showsStatusRow NOTIFY showsStatusRowChanged)
    Q_PROPERTY(bool showsUpdateRequiredRow READ showsUpdateRequiredRow NOTIFY showsUpdateRequiredRowChanged)
    Q_PROPERTY(QString statusRowSymbol READ statusRowSymbol NOTIFY statusRowSymbolChanged)
    Q_PROPERTY(QString statusRowTitle READ statusRowTitle NOTIFY statusRowTitleChanged)
    Q_PROPERTY(QString statusRowDetail READ statusRowDetail NOTIFY statusRowDetailChanged)
    Q_PROPERTY(bool statusRowOffersRetry READ statusRowOffersRetry NOTIFY statusRowOffersRetryChanged)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY retryEnabledChanged)

    Q_PROPERTY(bool showsLinkSection READ showsLinkSection NOTIFY showsLinkSectionChanged)
    Q_PROPERTY(bool showsLinkCancel READ showsLinkCancel NOTIFY showsLinkCancelChanged)
    Q_PROPERTY(bool showsLinkGoogle READ showsLinkGoogle NOTIFY showsLinkGoogleChanged)
    Q_PROPERTY(bool showsLinkApple READ showsLinkApple NOTIFY showsLinkAppleChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY refreshEnabledChanged)

    Q_PROPERTY(bool showingGoogleLinkConsent READ showingGoogleLinkConsent NOTIFY showingGoogleLinkConsentChanged)
    Q_PROPERTY(bool showingAppleLinkConsent READ showingAppleLinkConsent NOTIFY showingAppleLinkConsentChanged)
    Q_PROPERTY(bool showingErrorDialog READ showingErrorDialog NOTIFY showingErrorDialogChanged)
    Q_PROPERTY(QString errorDialogMessage READ errorDialogMessage NOTIFY errorDialogMessageChanged)

public:
    AccountSheetModel(Localizer &localizer, AuthenticationAccess &account, AccountAvatarImages &avatarImages,
                      QObject *parent = nullptr);

    bool isSignedIn() const;
    QString title() const;
    bool showsSubtitle() const { return !isSignedIn(); }
    bool isWorking() const;
    bool contentEnabled() const;

    QString displayName() const;
    QString email() const;
    QString organizationName() const;
    bool showsOrganization() const { return !organizationName().isEmpty(); }
    QString verificationStatus() const;
    bool showsProviderCapsule() const;
    QString providerCapsuleText() const;
    // The identity card's picture, 56 points wide, following the signed-in user.
    AccountAvatarModel *avatar() const { return m_avatar; }

    bool showsStatusRow() const;
    bool showsUpdateRequiredRow() const;
    QString statusRowSymbol() const;
    QString statusRowTitle() const;
    // Empty for the update-required row, which has no detail and no retry.
    QString statusRowDetail() const;
    bool statusRowOffersRetry() const;
    bool retryEnabled() const;

    bool showsLinkSection() const;
    bool showsLinkCancel() const;
    bool showsLinkGoogle() const;
    bool showsLinkApple() const;
    bool refreshEnabled() const;

    bool showingGoogleLinkConsent() const { return m_showingGoogleLinkConsent; }
    bool showingAppleLinkConsent() const { return m_showingAppleLinkConsent; }
    bool showingErrorDialog() const;
    QString errorDialogMessage() const;

    // The sheet was presented or dismissed. Presenting starts from closed dialogs and refreshes the
    // account status of a signed-in user.
    Q_INVOKABLE void setPresented(bool presented);
    bool isPresented() const { return m_presented; }

    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void requestGoogleLink();
    Q_INVOKABLE void requestAppleLink();
    Q_INVOKABLE void confirmGoogleLink();
    Q_INVOKABLE void confirmAppleLink();
    Q_INVOKABLE void cancelGoogleLink();
    Q_INVOKABLE void cancelAppleLink();
    Q_INVOKABLE void confirmError();
    Q_INVOKABLE void retryAccountStatus();
    Q_INVOKABLE void refreshSession();
    Q_INVOKABLE void signOut();
    // Escape acts on the topmost dialog only: the error dialog (which has no cancel button) keeps
    // it, a consent dialog is cancelled; without a dialog the sheet is dismissed.
    Q_INVOKABLE void escape();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void isSignedInChanged();
    void titleChanged();
    void showsSubtitleChanged();
    void isWorkingChanged();
    void contentEnabledChanged();
    void displayNameChanged();
    void emailChanged();
    void organizationNameChanged();
    void showsOrganizationChanged();
    void verificationStatusChanged();
    void showsProviderCapsuleChanged();
    void providerCapsuleTextChanged();
    void showsStatusRowChanged();
    void showsUpdateRequiredRowChanged();
    void statusRowSymbolChanged();
    void statusRowTitleChanged();
    void statusRowDetailChanged();
    void statusRowOffersRetryChanged();
    void retryEnabledChanged();
    void showsLinkSectionChanged();
    void showsLinkCancelChanged();
    void showsLinkGoogleChanged();
    void showsLinkAppleChanged();
    void refreshEnabledChanged();
    void showingGoogleLinkConsentChanged();
    void showingAppleLinkConsentChanged();
    void showingErrorDialogChanged();
    void errorDialogMessageChanged();
    void dismissRequested();

private:
    void accountChanged();
    void refreshStatusForCurrentIdentity();
    void setFlag(bool &flag, bool value);
    void updateAvatar();

    Localizer &m_localizer;
    AuthenticationAccess &m_account;
    AccountAvatarModel *m_avatar;
    bool m_presented = false;
    bool m_showingGoogleLinkConsent = false;
    bool m_showingAppleLinkConsent = false;
    // The sign-out could not delete the saved session; the error dialog says so.
    bool m_signOutKeptSession = false;
    // The identity whose status the sheet refreshed last while presented; empty outer: none yet.
    std::optional<std::optional<QString>> m_refreshedIdentity;
    PropertyChangeNotifier m_notifier{*this};
};

// Which sign-in error dialog shows errorMessage: the account sheet's while it is presented, else
// the root view's, so that never two show at once.
bool rootShowsSignInError(bool hasErrorMessage, bool accountSheetPresented);

} // namespace lumerant
