#pragma once

#include <QString>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "model/PromptSubjectIdentity.h"
#include "service/ServiceError.h"

namespace lumerant {

// The subject of a prompt as the backend resolves it (a known character or an original anime
// figure), always in its validated form. Cancellation is reported as ServiceError::cancelled.
class PromptSubjectResolving
{
public:
    virtual ~PromptSubjectResolving() = default;
    virtual QCoro::Task<Result<PromptSubjectIdentity, ServiceError>> resolve(QString prompt, CancelToken cancel) = 0;
};

} // namespace lumerant
