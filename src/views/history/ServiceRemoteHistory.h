#pragma once

#include "service/LumerantServiceClient.h"
#include "views/history/RemoteHistoryService.h"

namespace lumerant {

// The history page's server history through the backend client the root view makes for the page.
class ServiceRemoteHistory final : public RemoteHistoryService
{
public:
    explicit ServiceRemoteHistory(LumerantServiceClient client) : m_client(std::move(client)) {}

    QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> remoteHistory() override;
    QCoro::Task<Result<QByteArray, AppError>> downloadRemoteHistoryResult(RemoteHistoryResult result,
                                                                           QUuid historyID) override;

private:
    LumerantServiceClient m_client;
};

} // namespace lumerant
