/*
 * Adapts an AuthenticationService to the SettingsAccount interface. Every query and action
 * forwards to the service, and the service's stateChanged is relayed as the settings account's own
 * signal. Deletion texts come from AccountDeletionCopy after the settings key is mapped to its
 * copy key.
 */
#include "views/settings/AuthenticationSettingsAccount.h"

#include "auth/AccountDeletionCopy.h"
#include "auth/AuthenticationService.h"

namespace lumerant {

namespace {

// Maps each DeletionText case onto the copy key of the same name.
AccountDeletionCopyKey copyKey(SettingsAccount::DeletionText key)
{
    using Text = SettingsAccount::DeletionText;
    switch (key) {
    case Text::title:
        return AccountDeletionCopyKey::title;
    case Text::summary:
        return AccountDeletionCopyKey::summary;
    case Text::working:
        return AccountDeletionCopyKey::working;
    case Text::confirmTitle:
        return AccountDeletionCopyKey::confirmTitle;
    case Text::confirmMessage:
        return AccountDeletionCopyKey::confirmMessage;
    case Text::confirmAction:
        return AccountDeletionCopyKey::confirmAction;
    case Text::errorTitle:
        return AccountDeletionCopyKey::errorTitle;
    }
    // Reached only for a value outside the listed cases; such a value falls back to the title
    // text.
    return AccountDeletionCopyKey::title;
}

} // namespace

// The service is held by reference, so it must outlive this object.
AuthenticationSettingsAccount::AuthenticationSettingsAccount(AuthenticationService &service, QObject *parent)
    : SettingsAccount(parent)
    , m_service(service)
{
    // Relaying the signal lets listeners of SettingsAccount hear each change of the service's
    // state.
    connect(&m_service, &AuthenticationService::stateChanged, this, &SettingsAccount::stateChanged);
}

bool AuthenticationSettingsAccount::isSignedIn() const { return m_service.isSignedIn(); }
bool AuthenticationSettingsAccount::isWorking() const { return m_service.isWorking(); }
bool AuthenticationSettingsAccount::isDeletingAccount() const { return m_service.isDeletingAccount(); }

std::optional<QString> AuthenticationSettingsAccount::accountDeletionErrorMessage() const
{
    return m_service.accountDeletionErrorMessage();
}

void AuthenticationSettingsAccount::clearAccountDeletionErrorMessage() { m_service.clearAccountDeletionErrorMessage(); }

QCoro::Task<> AuthenticationSettingsAccount::deleteAccount()
{
    // The service's task is returned unchanged, so the caller awaits the deletion itself.
    return m_service.deleteAccount();
}

void AuthenticationSettingsAccount::setSessionPersistenceEnabled(bool enabled)
{
    m_service.setSessionPersistenceEnabled(enabled);
}

QString AuthenticationSettingsAccount::deletionText(DeletionText key, AppLanguage language) const
{
    return AccountDeletionCopy::text(copyKey(key), language);
}

} // namespace lumerant
