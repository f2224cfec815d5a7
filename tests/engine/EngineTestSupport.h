#pragma once

#include <future>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <QPromise>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTimer>

#include "base/Background.h"
#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "base/Random.h"
#include "engine/AIDataConsentStore.h"
#include "engine/GenerationBackend.h"
#include "engine/GenerationNotificationManager.h"
#include "engine/PromptSubjectResolving.h"
#include "engine/AccountStatusRefresher.h"
#include "engine/BatchViewModel.h"
#include "engine/BatchViewModelTestAccess.h"
#include "support/HeldPool.h"
#include "engine/EngineDesktop.h"
#include "engine/LocalSignOut.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/HttpTransport.h"
#include "service/LumerantServiceSession.h"
#include "support/AwaitResult.h"
#include "support/TestImages.h"
#include "support/VirtualClock.h"

namespace lumerant {

namespace test {

// The user's panels, scripted: each call takes the next prepared answer (none = cancelled). Like a
// real panel, it answers on a later event-loop turn, after its caller has returned; while
// `holdPanels` is set, only when the test calls `answerPanels()`.
class ScriptedDesktop final : public EngineDesktop
{
public:
    QCoro::Task<std::optional<QList<QUrl>>> chooseSourceItems() override
    {
        co_await userAnswers();
        co_return take(sourceAnswers);
    }
    QCoro::Task<std::optional<QList<QUrl>>> chooseReferenceImages() override
    {
        co_await userAnswers();
        co_return take(referenceAnswers);
    }
    QCoro::Task<std::optional<QUrl>> chooseOutputFolder(QUrl startFolder, QString buttonText) override
    {
        outputPanelStarts.append(startFolder);
        outputPanelButtons.append(buttonText);
        co_await userAnswers();
        if (outputAnswers.isEmpty())
            co_return std::nullopt;
        co_return outputAnswers.takeFirst();
    }
    QCoro::Task<bool> openFolder(const QUrl &folder) override
    {
        openedFolders.append(folder);
        const bool shows = folderShows;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return shows;
    }

    // Panels open now and not yet answered.
    int openPanels() const { return m_openPanels; }
    void answerPanels()
    {
        for (const auto &answer : std::exchange(m_heldAnswers, {}))
            answer->finish();
    }

    QList<std::optional<QList<QUrl>>> sourceAnswers;
    QList<std::optional<QList<QUrl>>> referenceAnswers;
    QList<std::optional<QUrl>> outputAnswers;
    QList<QUrl> outputPanelStarts;
    QStringList outputPanelButtons;
    QList<QUrl> openedFolders;
    // Whether the desktop has anything that shows a folder.
    bool folderShows = true;
    bool holdPanels = false;

private:
    QCoro::Task<> userAnswers()
    {
        ++m_openPanels;
        if (holdPanels) {
            const auto answer = std::make_shared<QPromise<void>>();
            answer->start();
            m_heldAnswers.append(answer);
            co_await answer->future();
        } else {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
        --m_openPanels;
    }

    static std::optional<QList<QUrl>> take(QList<std::optional<QList<QUrl>>> &answers)
    {
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    QList<std::shared_ptr<QPromise<void>>> m_heldAnswers;
    int m_openPanels = 0;
};

// The backend, scripted: every call is recorded, reports its start, and is answered on a later
// event-loop turn by `answer` (or, while `hold` is set, when the test releases it). A cancelled
// call ends as a cancellation, as the real client's does.
class ScriptedBackend final : public GenerationBackend
{
public:
    struct Call
    {
        bool isEdit = false;
        QString prompt;
        QString image;
        QStringList references;
        ImageRequestOptions options;
    };
    using Answer = std::function<Result<QByteArray, ServiceError>(const Call &, int index)>;

    QCoro::Task<Result<QByteArray, ServiceError>> generate(QString prompt, ImageRequestOptions options, CancelToken cancel) override
    {
        return send(Call{false, prompt, {}, {}, options}, cancel);
    }
    QCoro::Task<Result<QByteArray, ServiceError>> edit(QString image, QStringList references, QString prompt,
                                                       ImageRequestOptions options, CancelToken cancel) override
    {
        return send(Call{true, prompt, image, references, options}, cancel);
    }

    // Lets the held answers go, the oldest first; all of them without a count.
    void release(int count = -1)
    {
        const qsizetype taken = count < 0 ? m_held.size() : std::min<qsizetype>(count, m_held.size());
        const QList<Gate> held = m_held.mid(0, taken);
        m_held.remove(0, taken);
        for (const auto &gate : held)
            finish(gate, 0);
    }
    int inFlight() const { return m_inFlight; }
    // Lets the requests held before the wire go on.
    void letStart()
    {
        const auto starts = std::exchange(m_starts, {});
        for (const auto &start : starts)
            finish(start, 0);
    }
    qsizetype waitingToStart() const
    {
        return std::count_if(m_starts.begin(), m_starts.end(), [](const Gate &gate) { return !gate->future().isFinished(); });
    }

    Answer answer = [](const Call &, int) -> Result<QByteArray, ServiceError> { return encodedImage(QSize(12, 12), "png"); };
    bool hold = false;
    // Holds every request before it goes on the wire until letStart().
    bool holdStarts = false;
    // The requests that went on the wire.
    QList<Call> calls;

private:
    using Gate = std::shared_ptr<QPromise<int>>;

    static void finish(const Gate &gate, int outcome)
    {
        if (gate->future().isFinished())
            return;
        gate->addResult(outcome);
        gate->finish();
    }

    QCoro::Task<Result<QByteArray, ServiceError>> send(Call call, CancelToken cancel)
    {
        if (holdStarts) {
            // Before the wire: the token refresh and the wait for a permit.
            auto start = std::make_shared<QPromise<int>>();
            start->start();
            const QFuture<int> started = start->future();
            const CancelToken::Registration withdrawn = cancel.onCancelled([start] { finish(start, 1); });
            m_starts.append(start);
            const int outcome = co_await started;
            if (outcome == 1)
                co_return ServiceError::cancelled();
        }
        // As the real client: the engine may still hold the request back, and then nothing is sent.
        if (call.options.onRequestStarted && !call.options.onRequestStarted())
            co_return ServiceError::cancelled();
        const int index = static_cast<int>(calls.size());
        calls.append(call);
        auto gate = std::make_shared<QPromise<int>>();
        gate->start();
        const QFuture<int> done = gate->future();
        const CancelToken::Registration registration = cancel.onCancelled([gate] { finish(gate, 1); });
        if (hold)
            m_held.append(gate);
        else
            QTimer::singleShot(0, [gate] { finish(gate, 0); });
        ++m_inFlight;
        const int outcome = co_await done;
        --m_inFlight;
        if (outcome == 1)
            co_return ServiceError::cancelled();
        co_return answer(call, index);
    }

    QList<Gate> m_held;
    QList<Gate> m_starts;
    int m_inFlight = 0;
};

class ScriptedResolver final : public PromptSubjectResolving
{
public:
    QCoro::Task<Result<PromptSubjectIdentity, ServiceError>> resolve(QString prompt, CancelToken) override
    {
        prompts.append(prompt);
        const std::optional<AppError> failing = failure;
        const PromptSubjectIdentity identity = answer;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (failing)
            co_return ServiceError(*failing);
        co_return identity;
    }

    QStringList prompts;
    PromptSubjectIdentity answer;
    std::optional<AppError> failure;
};

// The random part of every wait is zero, so back-off times are exact.
class ZeroRandom final : public Random
{
public:
    quint64 next64() override { return 0; }
    QUuid createUuid() override { return QUuid::createUuid(); }
};

class RecordingSignOut final : public LocalSignOut
{
public:
    void signOutLocally() override { ++calls; }
    int calls = 0;
};

class RecordingAccountStatus final : public AccountStatusRefresher
{
public:
    QCoro::Task<> refreshAccountStatus() override
    {
        ++calls;
        co_return;
    }
    int calls = 0;
};

// The private services an engine, or a page over one, is made with: a backend session with a
// fixed attestation token, the admission gate and concurrency setting, scripted panels, backend
// and resolver, exact waits and a notification manager with no bus, over the test's own clock and
// preferences. Every test that makes an engine takes them from here, so none reaches an instance
// of the application's.
class EngineServiceFakes
{
public:
    EngineServiceFakes(Clock &clock, Preferences &preferences)
        : clock(clock)
        , preferences(preferences)
        , gate(clock)
        , concurrency(preferences, gate)
    {
    }

    // Everything an engine is given, with the scripted backend and resolver; staged answers go
    // under `dataPath`. Requests are signed by `signing`, when given, instead of `session`.
    BatchEngineServices services(const QString &dataPath, LumerantServiceSession *signing = nullptr)
    {
        BatchEngineServices services{.clock = clock, .preferences = preferences, .session = signing ? *signing : session,
                                     .concurrency = concurrency, .gate = gate, .desktop = panels ? *panels : desktop,
                                     .notifications = notifications, .random = random,
                                     .answersInFlight = answersInFlight};
        services.backend = &backend;
        services.subjectResolver = &resolver;
        services.stagingBase = dataPath;
        return services;
    }

    // The same over a backend server: the engine makes its own client and resolver, which send to
    // `baseURL` through `transport`, signed by `signing`.
    BatchEngineServices serverServices(const QString &dataPath, LumerantServiceSession &signing, const QUrl &baseURL,
                                       std::shared_ptr<HttpTransport> transport)
    {
        BatchEngineServices services = this->services(dataPath, &signing);
        services.backend = nullptr;
        services.subjectResolver = nullptr;
        services.baseURL = baseURL;
        services.transport = std::move(transport);
        return services;
    }

    static LumerantServiceSession::AttestationTokenProvider fixedAttestation()
    {
        return [](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
            co_return std::optional<QString>(QStringLiteral("attestation"));
        };
    }

    Clock &clock;
    Preferences &preferences;
    LumerantServiceSession session{fixedAttestation()};
    GenerationRequestCoordinator gate;
    GenerationConcurrencySettings concurrency;
    ScriptedDesktop desktop;
    // The real panels in place of the scripted ones, for engines made after it is set.
    EngineDesktop *panels = nullptr;
    ScriptedBackend backend;
    ScriptedResolver resolver;
    ZeroRandom random;
    PendingWrites answersInFlight;
    GenerationNotificationManager notifications{preferences, QDBusConnection(QStringLiteral("no-bus"))};
};

// Everything an engine needs, private to one test: a data folder, preferences, virtual time, the
// admission gate and scripted panels.
class EngineFixture : public ::testing::Test
{
protected:
    EngineFixture()
        : m_preferences(QStringLiteral("engine-test"), m_root.path() + QStringLiteral("/config"))
        , m_library(Persistence(dataPath()))
    {
        QDir().mkpath(dataPath());
        QDir().mkpath(outputPath());
        QDir().mkpath(sourcesPath());
    }

    // Document writes run on the background pools, and the next write of a name starts from the
    // event loop: the folder goes only after two idle looks in a row. Members of derived fixtures
    // (engines, workspaces) are gone by now, so nothing queues another write.
    ~EngineFixture() override
    {
        int idleLooks = 0;
        const auto settled = [&idleLooks] {
            QCoreApplication::processEvents();
            const bool idle = backgroundPool(BackgroundPriority::Utility).activeThreadCount() == 0
                              && backgroundPool(BackgroundPriority::UserInitiated).activeThreadCount() == 0
                              && backgroundPool(BackgroundPriority::ImageDecoding).activeThreadCount() == 0
                              && backgroundPool(BackgroundPriority::Thumbnail).activeThreadCount() == 0;
            idleLooks = idle ? idleLooks + 1 : 0;
            return idleLooks >= 2;
        };
        EXPECT_TRUE(waitFor(settled));
    }

    QString dataPath() const { return m_root.path() + QStringLiteral("/data"); }
    QString outputPath() const { return m_root.path() + QStringLiteral("/output"); }
    QString sourcesPath() const { return m_root.path() + QStringLiteral("/sources"); }
    QString stagingPath() const { return dataPath() + QStringLiteral("/PendingResults"); }

    BatchEngineServices services(LumerantServiceSession *signing = nullptr) { return m_fakes.services(dataPath(), signing); }

    std::unique_ptr<BatchViewModel> makeEngine(LumerantWorkflow workflow)
    {
        return std::make_unique<BatchViewModel>(m_library, workflow, Persistence(dataPath()), m_signOut, m_accountStatus, services());
    }

    // A small real image file; returns its URL.
    QUrl image(const QString &relativePath, const char *format = "png") const
    {
        const QString path = sourcesPath() + u'/' + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(writeFile(path, encodedImage(QSize(16, 16), format)));
        return QUrl::fromLocalFile(path);
    }

    // Gives the engine a confirmed output folder through the panel, as the user would.
    void chooseOutput(BatchViewModel &engine, const QString &path)
    {
        m_desktop.outputAnswers.append(QUrl::fromLocalFile(path));
        ASSERT_TRUE(awaitResult(engine.chooseOutputLocation()));
    }

    // A generous real-time bound: end-to-end runs encode images and talk TLS, and a six-image suite
    // takes well over ten seconds on a loaded machine. Passing runs return as soon as the condition holds.
    static bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 60'000);
    }

    static bool waitForScan(BatchViewModel &engine)
    {
        return waitFor([&engine] { return !engine.isScanning(); });
    }

    static PersistenceWriteResult awaitWrite(const PersistenceWrite &write)
    {
        EXPECT_TRUE(waitFor([write] { return write.isFinished(); }));
        return write.result();
    }

    // Signed in, consent given, an output folder confirmed: what a start needs besides input.
    void makeReady(BatchViewModel &engine)
    {
        m_session.update(QStringLiteral("id-token"));
        AIDataConsentStore(m_preferences).accept(m_clock.wallNow());
        chooseOutput(engine, outputPath());
    }

    static bool waitForRunEnd(BatchViewModel &engine)
    {
        return waitFor([&engine] { return !engine.isRunning() && engine.activeWorkers() == 0; });
    }

    QStringList outputFiles(const QString &relativeFolder) const
    {
        return QDir(outputPath() + u'/' + relativeFolder).entryList(QDir::Files, QDir::Name);
    }

    bool documentExists(const QString &name) const { return QFile::exists(dataPath() + u'/' + name); }

    // The data folder as a kill now would leave it, copied to `copy`. The engine's file work goes on
    // meanwhile (a staged copy renamed, a document replaced), and a copy taken while a file moves
    // could hold it twice or not at all, which no kill leaves: the copy counts only when the folder
    // looked the same before and after it, and is taken again otherwise.
    void copyDataFolder(const QString &copy) const
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const QHash<QString, QDateTime> before = dataFolderListing();
            ASSERT_TRUE(QDir(copy).removeRecursively());
            bool copied = true;
            for (auto file = before.cbegin(); copied && file != before.cend(); ++file) {
                const QString target = copy + file.key().mid(dataPath().size());
                QDir().mkpath(QFileInfo(target).path());
                copied = QFile::copy(file.key(), target);
            }
            if (copied && dataFolderListing() == before)
                return;
            QTest::qWait(10);
        }
        FAIL() << "the data folder never held still long enough to be copied";
    }

    // Each file of the data folder with the time it last changed.
    QHash<QString, QDateTime> dataFolderListing() const
    {
        QHash<QString, QDateTime> files;
        for (QDirIterator it(dataPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo file = it.nextFileInfo();
            files.insert(file.filePath(), file.fileTime(QFileDevice::FileModificationTime));
        }
        return files;
    }

    QTemporaryDir m_root;
    VirtualClock m_clock;
    Preferences m_preferences;
    EngineServiceFakes m_fakes{m_clock, m_preferences};
    // The fakes under the names the engine tests use.
    LumerantServiceSession &m_session = m_fakes.session;
    GenerationRequestCoordinator &m_gate = m_fakes.gate;
    GenerationConcurrencySettings &m_concurrency = m_fakes.concurrency;
    ScriptedDesktop &m_desktop = m_fakes.desktop;
    ScriptedBackend &m_backend = m_fakes.backend;
    ScriptedResolver &m_resolver = m_fakes.resolver;
    ZeroRandom &m_random = m_fakes.random;
    GenerationNotificationManager &m_notifications = m_fakes.notifications;
    LibraryStore m_library;
    RecordingSignOut m_signOut;
    RecordingAccountStatus m_accountStatus;
};

// The body of a generation or edit answer that carries `image`.
inline QByteArray imageAnswer(const QByteArray &image)
{
    const QJsonObject item{{QStringLiteral("b64_json"), QString::fromLatin1(image.toBase64())}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{item}}}).toJson(QJsonDocument::Compact);
}

inline ImageJob makeJob(const QString &sourcePath, JobStatus status = JobStatus::waiting)
{
    ImageJob job;
    job.sourcePath = sourcePath;
    job.status = status;
    return job;
}

} // namespace test
} // namespace lumerant
