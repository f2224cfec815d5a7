#pragma once

#include <QByteArray>
#include <QList>
#include <QUuid>

#include <QCoroTask>

#include "base/Result.h"
#include "model/AppError.h"
#include "model/RemoteHistoryRecord.h"

namespace lumerant {

// What the history page needs of the backend client: its own history, and one result's bytes.
// LumerantServiceClient answers both; the seam lets the page be tested with a fake backend.
class RemoteHistoryService
{
public:
    virtual ~RemoteHistoryService() = default;

    // The backend's records in its order.
    virtual QCoro::Task<Result<QList<RemoteHistoryRecord>, AppError>> remoteHistory() = 0;
    // The result's bytes; refused with invalidResponse, before any request, when the result's
    // download path does not name this record and result.
    virtual QCoro::Task<Result<QByteArray, AppError>> downloadRemoteHistoryResult(RemoteHistoryResult result,
                                                                                   QUuid historyID) = 0;

protected:
    RemoteHistoryService() = default;
    RemoteHistoryService(const RemoteHistoryService &) = delete;
    RemoteHistoryService &operator=(const RemoteHistoryService &) = delete;
};

} // namespace lumerant
