#pragma once

#include <chrono>
#include <memory>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <QCoroTask>
#include <QCoroTimer>

#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "base/Random.h"
#include "engine/AIDataConsentStore.h"
#include "engine/AccountStatusRefresher.h"
#include "engine/BatchViewModel.h"
#include "engine/EngineDesktop.h"
#include "engine/GenerationBackend.h"
#include "engine/GenerationNotificationManager.h"
#include "engine/LocalSignOut.h"
#include "library/LibraryStore.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/LumerantServiceSession.h"

namespace lumerant::bench {

using namespace std::chrono_literals;

class BenchDesktop final : public EngineDesktop
{
public:
    explicit BenchDesktop(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<std::optional<QList<QUrl>>> chooseSourceItems() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QList<QUrl>>> chooseReferenceImages() override { co_return std::nullopt; }
    // Every output-folder request is answered with the folder given at construction, which
    // engine() creates under the root.
    QCoro::Task<std::optional<QUrl>> chooseOutputFolder(QUrl, QString) override { co_return QUrl::fromLocalFile(m_folder); }
    QCoro::Task<bool> openFolder(const QUrl &) override { co_return true; }

private:
    QString m_folder;
};

// A 64 by 64 dark cyan PNG, encoded once per backend and returned as every answer.
inline QByteArray pngImage()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The backend as the real client uses it: a permit of the admission gate, a fixed answer time on
// the wire, the permit back at once, success reported.
class LatencyBackend final : public GenerationBackend
{
public:
    LatencyBackend(GenerationRequestCoordinator &gate, std::chrono::milliseconds latency)
        : m_gate(gate), m_latency(latency), m_image(pngImage())
    {
    }

    QCoro::Task<Result<QByteArray, ServiceError>> generate(QString, ImageRequestOptions options, CancelToken cancel) override
    {
        // Generation and editing take the same path, and their prompt and image arguments are
        // ignored.
        return send(std::move(options), std::move(cancel));
    }
    QCoro::Task<Result<QByteArray, ServiceError>> edit(QString, QStringList, QString, ImageRequestOptions options, CancelToken cancel) override
    {
        return send(std::move(options), std::move(cancel));
    }

private:
    QCoro::Task<Result<QByteArray, ServiceError>> send(ImageRequestOptions options, CancelToken cancel)
    {
        // A missing permit means the wait was cancelled, and it is reported as a cancellation.
        const std::optional<QUuid> permit = co_await m_gate.acquire(1, cancel);
        if (!permit)
            co_return ServiceError::cancelled();
        // When the start callback refuses, the permit is given back before reporting cancellation,
        // so the gate does not lose a slot.
        if (options.onRequestStarted && !options.onRequestStarted()) {
            m_gate.release(*permit);
            co_return ServiceError::cancelled();
        }
        // The permit is held for the whole latency, as it would be for a request on the wire.
        co_await QCoro::sleepFor(m_latency);
        m_gate.release(*permit);
        m_gate.recordSuccess();
        // The timer restarts only after the permit is released and the success recorded, so
        // msSinceLastAnswer counts from the moment the answer is handed back.
        m_lastAnswer.start();
        co_return m_image;
    }

public:
    // Time since the last answer was given back: the engine's own work on it since.
    double msSinceLastAnswer() const { return double(m_lastAnswer.nsecsElapsed()) / 1e6; }

private:
    GenerationRequestCoordinator &m_gate;
    std::chrono::milliseconds m_latency;
    QByteArray m_image;
    QElapsedTimer m_lastAnswer;
};

// Nobody signs out during a benchmark, and the credits are not looked at.
class NoSignIn final : public LocalSignOut, public AccountStatusRefresher
{
public:
    void signOutLocally() override {}
    QCoro::Task<> refreshAccountStatus() override { co_return; }
};

// Everything one engine needs, in a temporary folder, with the real clock.
struct Bench
{
    QTemporaryDir root;
    // Declared after root, whose path it uses, so the configuration lives in the temporary folder.
    Preferences preferences{QStringLiteral("bench"), root.path() + QStringLiteral("/config")};
    // The backend is a stand-in that never asks for an attestation token.
    LumerantServiceSession session{[](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return std::optional<QString>();
    }};
    GenerationRequestCoordinator gate;
    GenerationConcurrencySettings concurrency{preferences, gate};
    LibraryStore library{Persistence(root.path() + QStringLiteral("/data"))};
    BenchDesktop desktop{root.path() + QStringLiteral("/output")};
    GenerationNotificationManager notifications{preferences, QDBusConnection(QStringLiteral("no-bus"))};
    LatencyBackend backend{gate, 200ms};
    NoSignIn signIn;
    PendingWrites answersInFlight;

    std::unique_ptr<BatchViewModel> engine(LumerantWorkflow workflow)
    {
        // Both folders are made on every call; mkpath also succeeds when they already exist.
        QDir().mkpath(root.path() + QStringLiteral("/output"));
        QDir().mkpath(root.path() + QStringLiteral("/data"));
        // Each call signs the session in with a fixed token and records AI data consent at the
        // current time before the view model is built.
        session.update(QStringLiteral("token"));
        AIDataConsentStore(preferences).accept(QDateTime::currentDateTimeUtc());
        BatchEngineServices services{.clock = Clock::system(), .preferences = preferences, .session = session,
                                     .concurrency = concurrency, .gate = gate, .desktop = desktop,
                                     .notifications = notifications, .random = Random::system(),
                                     .answersInFlight = answersInFlight};
        services.backend = &backend;
        // The view model's staging area shares the library's data folder.
        services.stagingBase = root.path() + QStringLiteral("/data");
        auto made = std::make_unique<BatchViewModel>(library, workflow, Persistence(root.path() + QStringLiteral("/data")), signIn,
                                                     signIn, services);
        // Asks for the output location at once, and BenchDesktop answers with root/output, created
        // above.
        made->requestOutputLocation();
        return made;
    }
};

} // namespace lumerant::bench
