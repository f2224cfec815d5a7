#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "service/LumerantServiceSession.h"
#include "support/AwaitResult.h"
#include "support/TestImages.h"

namespace lumerant::test {

// Token sources for a session, scripted and recorded: ID tokens "id-1", "id-2", … and attestation
// tokens "attest-1", "attest-2", …, one new token per call.
struct TokenScript
{
    struct IdCall
    {
        bool forceRefresh = false;
        std::optional<QString> rejected;
    };

    QList<IdCall> idCalls;
    QList<bool> attestationCalls;
    std::optional<AppError> idError;
    // When set, the attestation source answers this text (or fails when none).
    std::optional<std::optional<QString>> attestationAnswer;
};

inline std::unique_ptr<LumerantServiceSession> makeScriptedSession(std::shared_ptr<TokenScript> script, bool installIdProvider = true)
{
    auto attestation = [script](bool forcing, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        script->attestationCalls.append(forcing);
        if (script->attestationAnswer) {
            if (!*script->attestationAnswer)
                co_return ServiceError::other(QStringLiteral("attestation failed"));
            co_return std::optional<QString>(**script->attestationAnswer);
        }
        co_return std::optional<QString>(QStringLiteral("attest-%1").arg(script->attestationCalls.size()));
    };
    auto session = std::make_unique<LumerantServiceSession>(attestation);
    if (installIdProvider) {
        session->setIdTokenProvider([script](bool force, std::optional<QString> rejected)
                                        -> QCoro::Task<Result<std::optional<QString>, AppError>> {
            script->idCalls.append({force, rejected});
            if (script->idError) {
                AppError error = *script->idError; // a copy: GCC 12 may move from what co_return names
                co_return error;
            }
            co_return std::optional<QString>(QStringLiteral("id-%1").arg(script->idCalls.size()));
        });
    }
    return session;
}

// The AppError of a failure; none for another error (a file-system one, a cancellation).
inline std::optional<AppError::Kind> appErrorKind(const ServiceError &error)
{
    if (!error.appError())
        return std::nullopt;
    return error.appError()->kind();
}

// {"data": [{"b64_json": <image>}]} with as many copies of the image as asked.
inline QByteArray imageAnswerBody(const QByteArray &image, int copies = 1)
{
    QJsonArray data;
    for (int i = 0; i < copies; ++i)
        data.append(QJsonObject{{QStringLiteral("b64_json"), QString::fromLatin1(image.toBase64())}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

inline QByteArray errorBody(const QString &code, const QString &message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"),
                                      QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}})
        .toJson(QJsonDocument::Compact);
}

// The edit bodies left in the temporary folder.
inline QStringList leftoverMultipartFiles()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Lumerant-*.multipart")}, QDir::Files | QDir::Hidden);
}

inline QImage decodedImage(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

} // namespace lumerant::test
