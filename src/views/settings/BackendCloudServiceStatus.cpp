/*
 * Answers the backend's health check by building a new service client, with no session, admission
 * gate or consent, from the configured base URL and a transport made for this one call.
 */
#include "views/settings/BackendCloudServiceStatus.h"

#include "service/LumerantServiceClient.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/NetworkHttpTransport.h"

namespace lumerant {

BackendCloudServiceStatus::Options BackendCloudServiceStatus::standardOptions()
{
    // Both options are functions run on every check, so each check reads the base URL again and
    // gets a transport of its own.
    return {
        [] { return LumerantServiceConfiguration::baseURL(); },
        []() -> std::shared_ptr<HttpTransport> { return std::make_shared<NetworkHttpTransport>(); },
    };
}

BackendCloudServiceStatus::BackendCloudServiceStatus(Options options) : m_options(std::move(options)) {}

QCoro::Task<Result<bool, AppError>> BackendCloudServiceStatus::serviceStatus()
{
    // The health check needs neither the session, the admission gate nor the consent.
    const LumerantServiceClient client(m_options.baseURL(), m_options.makeTransport(), nullptr, nullptr, {});
    return client.serviceStatus();
}

} // namespace lumerant
