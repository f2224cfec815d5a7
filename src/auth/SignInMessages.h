#pragma once

#include <QString>

#include "auth/AuthenticationError.h"
#include "model/AppLanguage.h"

namespace lumerant {

// The user's text for a failure of sign-in work, in the given interface language; empty for a
// cancellation, which shows nothing. Never carries anything the failure came with besides its
// classification.
namespace SignInMessages {

QString signInMessage(const AuthenticationFailure &failure, AppLanguage language);
// The text for an identity-service error code ("INVALID_IDP_RESPONSE : …"), matched in any case.
QString serviceRejectedMessage(const QString &message, AppLanguage language);

} // namespace SignInMessages

} // namespace lumerant
