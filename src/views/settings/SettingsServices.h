#pragma once

#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include "base/Result.h"
#include "model/AppError.h"
#include "model/AppLanguage.h"

namespace lumerant {

// The seams of the settings page: each has one real implementation and a fake in the tests.

// Whether the backend accepts generation work; one new client per call.
class CloudServiceStatus
{
public:
    virtual ~CloudServiceStatus() = default;
    virtual QCoro::Task<Result<bool, AppError>> serviceStatus() = 0;
};

// Whether completion notifications can be shown: true only when the desktop's notification
// service answered this request.
class NotificationAuthorization
{
public:
    virtual ~NotificationAuthorization() = default;
    virtual QCoro::Task<bool> requestAuthorizationIfNeeded() = 0;
};

// The AI-data consent in the standard preferences.
class ConsentRecord
{
public:
    virtual ~ConsentRecord() = default;
    virtual std::optional<qint64> acceptedVersion() const = 0;
    // Removes the accepted version, its date and the key of the consent's earlier form.
    virtual void revoke() = 0;
};

// Opening locations with the desktop's default handler and showing files in the file manager.
class SettingsDesktop
{
public:
    virtual ~SettingsDesktop() = default;
    // False when the desktop refused. The URL is handed over in its encoded form as given.
    virtual bool openUrl(const QUrl &url) = 0;
    // Opens the folder in the file manager; false when nothing on the desktop can.
    virtual QCoro::Task<bool> showFolder(const QString &folder) = 0;
    // Shows the file selected in the file manager, else opens its folder. Never opens the file.
    virtual void reveal(const QString &path) = 0;
};

// What the settings page needs of the sign-in service.
class SettingsAccount : public QObject
{
    Q_OBJECT

public:
    enum class DeletionText { title, summary, working, confirmTitle, confirmMessage, confirmAction, errorTitle };

    using QObject::QObject;

    virtual bool isSignedIn() const = 0;
    virtual bool isWorking() const = 0;
    virtual bool isDeletingAccount() const = 0;
    virtual std::optional<QString> accountDeletionErrorMessage() const = 0;
    virtual void clearAccountDeletionErrorMessage() = 0;
    // Never fails; a failure sets the error message.
    virtual QCoro::Task<> deleteAccount() = 0;
    // Stores the keep-signed-in choice and keeps or drops the saved session; never signs out.
    virtual void setSessionPersistenceEnabled(bool enabled) = 0;
    // The account-deletion copy in the language (English when it has none).
    virtual QString deletionText(DeletionText key, AppLanguage language) const = 0;

Q_SIGNALS:
    // Any of the values above changed.
    void stateChanged();
};

} // namespace lumerant
