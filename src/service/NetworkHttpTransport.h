#pragma once

#include <functional>
#include <optional>

#include <QSslConfiguration>

#include "base/Clock.h"
#include "service/HttpTransport.h"

class QNetworkAccessManager;

namespace lumerant {

// The HTTP transport over QNetworkAccessManager. Each instance is one private session: no cookies
// are sent or kept and nothing is cached. Only GETs follow redirects, and only while they stay on
// https and on the request's host and port, checked before the redirected request is made, so
// that no token or image ever reaches another server. Time limits run on the given clock.
//
// GUI thread only. Keep the transport alive while a send() runs (hold it in a shared_ptr copy).
class NetworkHttpTransport final : public HttpTransport
{
public:
    // `tls`, when given, replaces the default TLS configuration of every request (tests pass one
    // that trusts only their own certificate authority).
    explicit NetworkHttpTransport(Clock &clock = Clock::system(), std::optional<QSslConfiguration> tls = std::nullopt);
    ~NetworkHttpTransport() override;
    NetworkHttpTransport(const NetworkHttpTransport &) = delete;
    NetworkHttpTransport &operator=(const NetworkHttpTransport &) = delete;

    QCoro::Task<HttpResult> send(HttpRequest request, CancelToken cancel = {}) override;

    // Drops idle keep-alive connections (tests call it before stopping a server).
    void clearConnectionCache();

    // Called on the GUI thread whenever an exchange takes its request as sent on, which restarts
    // its idle limit. Qt tells that from its network thread, so it may arrive well after the
    // server has the request: a test waits for it before it moves a virtual clock.
    void setSentNotice(std::function<void()> notice);

private:
    Clock &m_clock;
    std::function<void()> m_sentNotice;
    std::optional<QSslConfiguration> m_tls;
    QNetworkAccessManager *m_manager;
};

} // namespace lumerant
