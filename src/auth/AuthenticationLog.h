#pragma once

#include <QLoggingCategory>

namespace lumerant {

// The sign-in log: fixed texts only, never a token, code, nonce, address or name.
Q_DECLARE_LOGGING_CATEGORY(lcAuthentication)

} // namespace lumerant
