/*
 * Runs an authentication emulator CLI as a child process in its own fresh folder, with config
 * files and environment that keep it offline and quiet. It waits until the emulator's output says
 * it is ready, then puts a FakeHttpsServer in front that forwards every GET, POST, DELETE and
 * PATCH to the emulator's plain HTTP port, so the code under test talks TLS as in production. The
 * base-URL getters return an empty QUrl until start() has created that front. stop() takes the
 * front down before interrupting the process, and the destructor calls it. log() holds the
 * emulator's collected output, or the reason start() failed.
 */
#include "support/IdentityEmulator.h"

#include <csignal>

#include <httplib.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QUuid>

#include "support/FakeHttpsServer.h"
#include "support/TestEnvironment.h"

namespace lumerant::test {

namespace {

QList<quint16> freePorts(int count)
{
    // Held open together so that the three ports differ.
    QList<std::shared_ptr<QTcpServer>> servers;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_shared<QTcpServer>();
        server->listen(QHostAddress::LocalHost, 0);
        ports.append(server->serverPort());
        servers.append(server);
    }
    // The listeners close when the list goes out of scope, so the ports are free again for the
    // emulator to bind.
    return ports;
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    // Creates the missing parent folders, since the config file sits two levels below the run
    // folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// Forwards one request to the emulator's plain HTTP port, as sent.
FakeResponse forward(quint16 port, const RecordedRequest &request)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    for (const auto &[name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        // Host and Content-Length are set again by the client for the new target and body. Without
        // Accept-Encoding the reply should come back uncompressed and can be relayed as it is.
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "accept-encoding")
            continue;
        headers.emplace(name.toStdString(), value.toStdString());
    }
    std::string target = request.path.toStdString();
    if (!request.query.isEmpty())
        target += "?" + request.query.toString(QUrl::FullyEncoded).toStdString();
    const std::string contentType = request.header("Content-Type").toStdString();
    httplib::Request outgoing;
    outgoing.method = request.method.toStdString();
    outgoing.path = target;
    outgoing.headers = headers;
    outgoing.body = request.body.toStdString();
    if (!contentType.empty())
        outgoing.set_header("Content-Type", contentType);
    const httplib::Result result = client.send(outgoing);
    // When the emulator cannot be reached or times out after 30 seconds, the client gets a 502.
    // Only the status, body and Content-Type are copied back; other reply headers are dropped.
    if (!result)
        return FakeResponse::empty(502);
    return FakeResponse::bytes(QByteArray::fromStdString(result->body),
                               QByteArray::fromStdString(result->get_header_value("Content-Type")), result->status);
}

} // namespace

class IdentityEmulator::Private
{
public:
    QProcess process;
    QString output;
    std::unique_ptr<FakeHttpsServer> front;
    quint16 authPort = 0;
};

IdentityEmulator::IdentityEmulator()
    : m_d(std::make_unique<Private>())
{
}

IdentityEmulator::~IdentityEmulator()
{
    stop();
}

QString IdentityEmulator::executablePath()
{
    return QStringLiteral(LUMERANT_FIREBASE_TOOLS);
}

bool IdentityEmulator::start()
{
    if (!QFileInfo(executablePath()).isExecutable()) {
        m_d->output = QStringLiteral("The Auth emulator is not installed at %1: run scripts/install-identity-emulator.sh")
                          .arg(executablePath());
        return false;
    }
    // The three ports are, in order, the auth emulator's own port and the hub and logging ports it
    // also opens.
    const QList<quint16> ports = freePorts(3);
    m_d->authPort = ports[0];
    // A new folder for each run, so runs share no config, state or temporary files.
    const QString folder = isolatedRoot() + QStringLiteral("/identity-emulator-") + QUuid::createUuid().toString(QUuid::Id128);
    const auto endpoint = [](quint16 port) {
        return QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), port}};
    };
    writeJson(folder + QStringLiteral("/firebase.json"),
              QJsonObject{{QStringLiteral("emulators"),
                           QJsonObject{{QStringLiteral("auth"), endpoint(ports[0])},
                                       {QStringLiteral("hub"), endpoint(ports[1])},
                                       {QStringLiteral("logging"), endpoint(ports[2])},
                                       {QStringLiteral("ui"), QJsonObject{{QStringLiteral("enabled"), false}}},
                                       {QStringLiteral("singleProjectMode"), true}}}});
    // The CLI skips fetching its message of the day when it has one from today.
    const QString config = folder + QStringLiteral("/config");
    writeJson(config + QStringLiteral("/configstore/firebase-tools.json"),
              QJsonObject{{QStringLiteral("motd"), QJsonObject{{QStringLiteral("fetched"), QDateTime::currentMSecsSinceEpoch()}}},
                          {QStringLiteral("usage"), false}});

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("TMPDIR"), folder);
    environment.insert(QStringLiteral("CI"), QStringLiteral("true"));
    environment.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
    // No cloud credentials are looked for: not on the metadata server, not anywhere else.
    environment.insert(QStringLiteral("METADATA_SERVER_DETECTION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("GCE_METADATA_HOST"), QStringLiteral("127.0.0.1:9"));
    environment.insert(QStringLiteral("GCE_METADATA_IP"), QStringLiteral("127.0.0.1:9"));
    m_d->process.setProcessEnvironment(environment);
    m_d->process.setWorkingDirectory(folder);
    m_d->process.setProcessChannelMode(QProcess::MergedChannels);
    m_d->process.start(executablePath(), {QStringLiteral("emulators:start"), QStringLiteral("--only"), QStringLiteral("auth"),
                                          QStringLiteral("--project"), projectID});
    // The output check below can only start once the process is running; otherwise log() keeps the
    // missing-executable message or stays empty.
    if (!m_d->process.waitForStarted(10'000))
        return false;
    // Loading the CLI takes seconds of CPU, more on a busy machine.
    QDeadlineTimer deadline(std::chrono::seconds(100));
    // Output is read once a second and kept in full, so log() can show why a start timed out or
    // the process exited.
    while (!m_d->output.contains(QLatin1String("All emulators ready"))) {
        if (m_d->process.state() != QProcess::Running || deadline.hasExpired())
            return false;
        m_d->process.waitForReadyRead(1000);
        m_d->output += QString::fromUtf8(m_d->process.readAll());
    }

    m_d->front = std::make_unique<FakeHttpsServer>();
    const quint16 authPort = m_d->authPort;
    const auto handler = [authPort](const RecordedRequest &request) { return forward(authPort, request); };
    // onRegex needs the whole path to match, so "/.*" covers every path.
    const QRegularExpression anyPath(QStringLiteral("/.*"));
    for (const QByteArray method : {"GET", "POST", "DELETE", "PATCH"})
        m_d->front->onRegex(method, anyPath, handler);
    // The emulator keeps running even when the front fails to listen; the caller still has to call
    // stop().
    return m_d->front->isRunning();
}

void IdentityEmulator::stop()
{
    if (m_d->front) {
        m_d->front->stop();
        m_d->front.reset();
    }
    // Also reached when start() never launched the process.
    if (m_d->process.state() == QProcess::NotRunning)
        return;
    // SIGINT lets the CLI shut its emulators down; it ignores a plain terminate for a while.
    ::kill(pid_t(m_d->process.processId()), SIGINT);
    // If SIGINT is not obeyed within 20 seconds, the process is killed.
    if (!m_d->process.waitForFinished(20'000)) {
        m_d->process.kill();
        m_d->process.waitForFinished(5'000);
    }
}

QUrl IdentityEmulator::frontBase() const
{
    return m_d->front ? m_d->front->baseUrl() : QUrl();
}

QUrl IdentityEmulator::identityToolkitBase() const
{
    return m_d->front ? m_d->front->url(QStringLiteral("identitytoolkit.googleapis.com")) : QUrl();
}

QUrl IdentityEmulator::secureTokenBase() const
{
    return m_d->front ? m_d->front->url(QStringLiteral("securetoken.googleapis.com")) : QUrl();
}

QString IdentityEmulator::log() const
{
    return m_d->output;
}

} // namespace lumerant::test
