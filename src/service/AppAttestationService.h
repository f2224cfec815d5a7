#pragma once

#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "base/CancelToken.h"
#include "base/Clock.h"
#include "base/Result.h"

namespace lumerant {

enum class AppAttestationError {
    configurationMissing, // no configuration, or the provider could not be set up
    emptyToken, // the provider answered with a blank token
    providerFailed, // the provider's own failure, described by the message
    cancelled,
};

struct AttestationFailure
{
    AppAttestationError error = AppAttestationError::providerFailed;
    // The provider's description of its failure; never holds a secret or a token.
    QString message;

    QString description() const;
};

// Where attestation tokens come from. configure() runs once (again after a failure) before the
// first token is asked for; it reports whether the provider is usable.
class AttestationProvider
{
public:
    virtual ~AttestationProvider() = default;

    virtual bool configure() = 0;
    // A token, from the provider's cache unless `forcingRefresh`.
    virtual QCoro::Task<Result<QString, AttestationFailure>> token(bool forcingRefresh, CancelToken cancel) = 0;

protected:
    AttestationProvider() = default;
};

// Gets the attestation token of the "X-Firebase-AppCheck" header from its provider: configures
// the provider on first use and makes up to three attempts, pausing 150 ms and 300 ms between
// them; every retry forces a fresh token. GUI thread only.
class AppAttestationService : public QObject
{
    Q_OBJECT

public:
    AppAttestationService(std::shared_ptr<AttestationProvider> provider, Clock &clock = Clock::system(), QObject *parent = nullptr);

    bool isConfigured() const { return m_configured; }

    // A non-empty token without surrounding white space.
    QCoro::Task<Result<QString, AttestationFailure>> token(bool forcingRefresh, CancelToken cancel = {});

private:
    bool configureIfNeeded();

    std::shared_ptr<AttestationProvider> m_provider;
    Clock &m_clock;
    bool m_configured = false;
};

} // namespace lumerant
