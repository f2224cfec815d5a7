#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "model/AppError.h"
#include "model/PromptSubjectIdentity.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/HttpTransport.h"

namespace lumerant {

class LumerantServiceSession;

// Asks the backend which established character a prompt names, so that every image of a prompt
// group keeps that character's identity. One authorised request through the admission gate,
// retried once with fresh tokens (and the same request ID) after the backend rejects the ID token.
// A reply that names no usable character is no failure: it gives the blank original-anime
// identity. The result is always validated.
//
// A cheap value; calls run on the GUI thread and may outlive the resolver.
class PromptSubjectResolver
{
public:
    using ConsentCheck = std::function<bool()>;

    static constexpr qint64 maximumReplyBytes = 1'000'000;

    PromptSubjectResolver(QUrl baseURL, std::shared_ptr<HttpTransport> transport, LumerantServiceSession *session,
                          GenerationRequestCoordinator *coordinator, ConsentCheck consent);


    QCoro::Task<Result<PromptSubjectIdentity, AppError>> resolve(QString prompt, CancelToken cancel = {}) const;

    // The mention is only a generic word ("character", "女性キャラクター", the franchise's own name),
    // compared on its lower-cased letters, marks and digits.
    static bool isGenericCharacterMention(const QString &mention, const QString &franchiseName);
    // `part` occurs in `text`, ignoring case, diacritics and character width.
    static bool containsLoosely(const QString &text, const QString &part);

private:
    static QCoro::Task<Result<PromptSubjectIdentity, AppError>> run(PromptSubjectResolver resolver, QString prompt, CancelToken cancel);

    QUrl m_baseURL;
    std::shared_ptr<HttpTransport> m_transport;
    QPointer<LumerantServiceSession> m_session;
    QPointer<GenerationRequestCoordinator> m_coordinator;
    ConsentCheck m_consent;
};

} // namespace lumerant
