#pragma once

#include "views/settings/SettingsServices.h"

namespace lumerant {

class AuthenticationService;

// The settings page's view of the application's sign-in service: the account deletion, the
// keep-signed-in switch and the deletion texts; each change of the service is passed on.
class AuthenticationSettingsAccount final : public SettingsAccount
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthenticationSettingsAccount)

public:
    explicit AuthenticationSettingsAccount(AuthenticationService &service, QObject *parent = nullptr);

    bool isSignedIn() const override;
    bool isWorking() const override;
    bool isDeletingAccount() const override;
    std::optional<QString> accountDeletionErrorMessage() const override;
    void clearAccountDeletionErrorMessage() override;
    QCoro::Task<> deleteAccount() override;
    void setSessionPersistenceEnabled(bool enabled) override;
    QString deletionText(DeletionText key, AppLanguage language) const override;

private:
    AuthenticationService &m_service;
};

} // namespace lumerant
