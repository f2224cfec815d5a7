#pragma once

#include <QCoroTask>

namespace lumerant {

// Refreshes the signed-in account's status (credits among it) after a run; raises nothing, and
// its success is not the engine's business. Implemented by the account-status service.
class AccountStatusRefresher
{
public:
    virtual ~AccountStatusRefresher() = default;
    virtual QCoro::Task<> refreshAccountStatus() = 0;
};

} // namespace lumerant
