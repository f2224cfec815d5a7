/*
 * Defines the sign-in log category that the header declares, under its name.
 */
#include "auth/AuthenticationLog.h"

namespace lumerant {

Q_LOGGING_CATEGORY(lcAuthentication, "com.talverin.lumerant.Authentication")

} // namespace lumerant
