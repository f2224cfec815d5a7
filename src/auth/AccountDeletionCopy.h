#pragma once

#include <QString>

#include "model/AppLanguage.h"

namespace lumerant {

enum class AccountDeletionCopyKey {
    title,
    summary,
    confirmTitle,
    confirmMessage,
    confirmAction,
    working,
    errorTitle,
    networkError,
    sessionError,
    serviceError,
    rejectedError,
    appleReauthorizationError,
};

// The texts of account deletion in the four languages; `system` reads as English.
namespace AccountDeletionCopy {
QString text(AccountDeletionCopyKey key, AppLanguage language);
}

} // namespace lumerant
