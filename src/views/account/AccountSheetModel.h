#pragma once

#include <optional>

#include <QObject>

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
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showsSubtitle READ showsSubtitle NOTIFY changed)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY changed)
    Q_PROPERTY(bool contentEnabled READ contentEnabled NOTIFY changed)

    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString organizationName READ organizationName NOTIFY changed)
    Q_PROPERTY(bool showsOrganization READ showsOrganization NOTIFY changed)
    // "pending", "standard", "organization" or "employee".
    Q_PROPERTY(QString verificationStatus READ verificationStatus NOTIFY changed)
    Q_PROPERTY(bool showsProviderCapsule READ showsProviderCapsule NOTIFY changed)
    Q_PROPERTY(QString providerCapsuleText READ providerCapsuleText NOTIFY changed)
    Q_PROPERTY(lumerant::AccountAvatarModel *avatar READ avatar CONSTANT)

    Q_PROPERTY(bool showsStatusRow READ showsStatusRow NOTIFY changed)
    Q_PROPERTY(bool showsUpdateRequiredRow READ showsUpdateRequiredRow NOTIFY changed)
    Q_PROPERTY(QString statusRowSymbol READ statusRowSymbol NOTIFY changed)
    Q_PROPERTY(QString statusRowTitle READ statusRowTitle NOTIFY changed)
    Q_PROPERTY(QString statusRowDetail READ statusRowDetail NOTIFY changed)
    Q_PROPERTY(bool statusRowOffersRetry READ statusRowOffersRetry NOTIFY changed)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY changed)

    Q_PROPERTY(bool showsLinkSection READ showsLinkSection NOTIFY changed)
    Q_PROPERTY(bool showsLinkCancel READ showsLinkCancel NOTIFY changed)
    Q_PROPERTY(bool showsLinkGoogle READ showsLinkGoogle NOTIFY changed)
    Q_PROPERTY(bool showsLinkApple READ showsLinkApple NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)

    Q_PROPERTY(bool showingGoogleLinkConsent READ showingGoogleLinkConsent NOTIFY changed)
    Q_PROPERTY(bool showingAppleLinkConsent READ showingAppleLinkConsent NOTIFY changed)
    Q_PROPERTY(bool showingErrorDialog READ showingErrorDialog NOTIFY changed)
    Q_PROPERTY(QString errorDialogMessage READ errorDialogMessage NOTIFY changed)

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
    void changed();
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
};

// Which sign-in error dialog shows errorMessage: the account sheet's while it is presented, else
// the root view's, so that never two show at once.
bool rootShowsSignInError(bool hasErrorMessage, bool accountSheetPresented);

} // namespace lumerant
