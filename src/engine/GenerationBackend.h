#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "service/LumerantServiceClient.h"
#include "service/ServiceError.h"

namespace lumerant {

// The backend as the engine's jobs use it: one image from a prompt, or from a source image with
// references. The real one is the engine's own LumerantServiceClient; tests script the answers in
// virtual time.
class GenerationBackend
{
public:
    virtual ~GenerationBackend() = default;

    virtual QCoro::Task<Result<QByteArray, ServiceError>> generate(QString prompt, ImageRequestOptions options,
                                                                   CancelToken cancel) = 0;
    virtual QCoro::Task<Result<QByteArray, ServiceError>> edit(QString image, QStringList references, QString prompt,
                                                               ImageRequestOptions options, CancelToken cancel) = 0;
};

// Sends through a LumerantServiceClient.
class ServiceGenerationBackend final : public GenerationBackend
{
public:
    explicit ServiceGenerationBackend(LumerantServiceClient client) : m_client(std::move(client)) {}

    QCoro::Task<Result<QByteArray, ServiceError>> generate(QString prompt, ImageRequestOptions options, CancelToken cancel) override
    {
        return m_client.generate(std::move(prompt), std::move(options), std::move(cancel));
    }
    QCoro::Task<Result<QByteArray, ServiceError>> edit(QString image, QStringList references, QString prompt,
                                                       ImageRequestOptions options, CancelToken cancel) override
    {
        return m_client.edit(std::move(image), std::move(references), std::move(prompt), false, std::move(options), std::move(cancel));
    }

private:
    LumerantServiceClient m_client;
};

} // namespace lumerant
