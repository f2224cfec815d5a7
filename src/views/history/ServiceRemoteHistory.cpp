/*
 * Passes each server-history request straight to the backend client it holds, returning the
 * client's own task, so a caller awaits the client's result and error unchanged.
 */
#include "views/history/ServiceRemoteHistory.h"

namespace lumerant {

QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> ServiceRemoteHistory::remoteHistory()
{
    return m_client.remoteHistory();
}

QCoro::Task<Result<QByteArray, AppError>> ServiceRemoteHistory::downloadRemoteHistoryResult(RemoteHistoryResult result,
                                                                                             QUuid historyID)
{
    return m_client.downloadRemoteHistoryResult(std::move(result), historyID);
}

} // namespace lumerant
