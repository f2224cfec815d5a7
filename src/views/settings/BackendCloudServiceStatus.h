#pragma once

#include <functional>
#include <memory>

#include <QUrl>

#include "service/HttpTransport.h"
#include "views/settings/SettingsServices.h"

namespace lumerant {

// The backend's /health through a new client on a new transport for every check, so that no
// connection, cookie or cache is shared with other requests.
class BackendCloudServiceStatus final : public CloudServiceStatus
{
public:
    struct Options
    {
        std::function<QUrl()> baseURL;
        std::function<std::shared_ptr<HttpTransport>()> makeTransport;
    };

    static Options standardOptions();

    explicit BackendCloudServiceStatus(Options options = standardOptions());

    QCoro::Task<Result<bool, AppError>> serviceStatus() override;

private:
    Options m_options;
};

} // namespace lumerant
