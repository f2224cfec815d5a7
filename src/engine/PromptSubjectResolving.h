#pragma once

#include <QString>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "model/PromptSubjectIdentity.h"
#include "service/PromptSubjectResolver.h"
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

// Asks the backend through a PromptSubjectResolver.
class ServiceSubjectResolver final : public PromptSubjectResolving
{
public:
    explicit ServiceSubjectResolver(PromptSubjectResolver resolver) : m_resolver(std::move(resolver)) {}

    QCoro::Task<Result<PromptSubjectIdentity, ServiceError>> resolve(QString prompt, CancelToken cancel) override
    {
        return run(m_resolver, std::move(prompt), std::move(cancel));
    }

private:
    static QCoro::Task<Result<PromptSubjectIdentity, ServiceError>> run(PromptSubjectResolver resolver, QString prompt,
                                                                        CancelToken cancel)
    {
        const Result<PromptSubjectIdentity, AppError> resolved = co_await resolver.resolve(std::move(prompt), cancel);
        // The resolver reports a cancellation as a network error; the engine must tell it apart.
        if (cancel.isCancelled())
            co_return ServiceError::cancelled();
        if (!resolved)
            co_return ServiceError(resolved.error());
        co_return resolved.value();
    }

    PromptSubjectResolver m_resolver;
};

} // namespace lumerant
