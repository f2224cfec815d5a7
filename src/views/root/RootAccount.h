#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "views/root/RootRules.h"

namespace lumerant {

class AuthenticationService;

// What the window needs of the sign-in service: the account line's inputs, the sign-in error and
// the three calls of start-up and activation. One real implementation over AuthenticationService;
// tests use a fake.
class RootAccount : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual AccountLineState lineState() const = 0;
    virtual QString displayName() const = 0;
    // Empty while signed out.
    virtual QString verificationStatus() const = 0;
    virtual std::optional<QString> errorMessage() const = 0;
    virtual void clearErrorMessage() = 0;
    virtual void configureIfNeeded() = 0;
    virtual void restorePersistedSessionIfNeeded() = 0;
    virtual void refreshAccountStatus() = 0;

Q_SIGNALS:
    void changed();
};

class AuthenticationRootAccount final : public RootAccount
{
    Q_OBJECT

public:
    explicit AuthenticationRootAccount(AuthenticationService &service, QObject *parent = nullptr);

    AccountLineState lineState() const override;
    QString displayName() const override;
    QString verificationStatus() const override;
    std::optional<QString> errorMessage() const override;
    void clearErrorMessage() override;
    void configureIfNeeded() override;
    void restorePersistedSessionIfNeeded() override;
    void refreshAccountStatus() override;

private:
    AuthenticationService &m_service;
};

} // namespace lumerant
