#pragma once

#include <QString>
#include <QUrl>

#include "auth/AuthenticationError.h"
#include "base/AppInfo.h"
#include "base/Result.h"

namespace lumerant {

// The sign-in settings: the identity service's key and the Google client from the
// "GoogleService-Info.plist" resource, the Apple web sign-in settings from the information
// dictionary (checked against the backend's host).
struct AuthenticationConfiguration
{
    static inline const QString defaultPropertyListPath = QStringLiteral(":/lumerant/GoogleService-Info.plist");

    QString firebaseAPIKey;
    QString googleClientID;
    // The reversed client id: the URL scheme of the Google redirect.
    QString callbackScheme;
    QString appleServiceID;
    QUrl appleRedirectURI;
    QString appleCallbackScheme;

    // Fails with missingConfiguration at the first rule broken.
    static Result<AuthenticationConfiguration, AuthenticationError> loadConfiguration(
        const AppInfo &info, const QUrl &backendBaseURL, const QString &propertyListPath = defaultPropertyListPath);
};

} // namespace lumerant
