#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int startTimeoutMs = 60'000;

// A virtual display of its own, so the windows never reach the user's screen, watched for the
// first top-level window a program maps.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        for (int attempt = 0; attempt < 20 && !m_connection; ++attempt) {
            m_name = QStringLiteral(":%1").arg(300 + (::getpid() + attempt * 37) % 600);
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + m_name.mid(1)))
                continue;
            m_server.start(QStringLiteral("Xvfb"), {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                                    QStringLiteral("tcp")});
            if (!m_server.waitForStarted())
                return;
            connectWhenReady();
            if (!m_connection)
                stopServer();
        }
    }
    ~VirtualDisplay()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        stopServer();
    }
    bool ok() const { return m_connection != nullptr; }
    QString name() const { return m_name; }

    // Milliseconds until the program maps a top-level window, or a negative number when it ends or
    // times out first.
    double untilFirstWindow(QProcess &program, QElapsedTimer &elapsed)
    {
        elapsed.start();
        program.start();
        pollfd watched{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (elapsed.elapsed() < startTimeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                    && !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
                free(event);
                if (mapped)
                    return double(elapsed.nsecsElapsed()) / 1e6;
            }
            if (program.state() == QProcess::NotRunning)
                return -1;
            ::poll(&watched, 1, 5);
        }
        return -1;
    }

private:
    void connectWhenReady()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10'000 && m_server.state() == QProcess::Running) {
            xcb_connection_t *connection = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
            if (!xcb_connection_has_error(connection)) {
                m_connection = connection;
                const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
                const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
                xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(connection);
                return;
            }
            xcb_disconnect(connection);
            ::usleep(50'000);
        }
    }
    void stopServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished();
    }

    QProcess m_server;
    QString m_name;
    xcb_connection_t *m_connection = nullptr;
};

// A program with a fresh home and data folders, the given cache folder, no session bus (so no
// keyring) and the display.
std::unique_ptr<QProcess> program(const QString &path, const QString &display, const QTemporaryDir &home,
                                  const QTemporaryDir &cache)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QLatin1String(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QLatin1String(name), folder);
    }
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The app announces on its log when its first page has been drawn.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumerant.app.info=true"));
    process->setProcessEnvironment(environment);
    process->setProgram(path);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setReadChannel(QProcess::StandardError);
    return process;
}

// Milliseconds from the start until the program logs that it has drawn what it shows first (the
// app its first page, the bare window its first frame), or a negative number.
double untilDrawn(QProcess &program, bool isApp, const QElapsedTimer &sinceStart)
{
    const QByteArray marker = isApp ? "main window shown on page" : "first frame drawn";
    QByteArray log;
    while (sinceStart.elapsed() < startTimeoutMs && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(5);
        log += program.readAllStandardError();
        if (log.contains(marker))
            return double(sinceStart.nsecsElapsed()) / 1e6;
    }
    return -1;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double spread(const std::vector<double> &values)
{
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return *most - *least;
}

// Starts the bare window and the app by turns, each with a fresh home, and reports the median time
// to each first window, their ratio and the spread of the starts; also the time until each has
// drawn what it shows (the bare window its label, the app its first page: its window maps before
// its pages are built) and the ratio of those. The first start of
// each warms the disk cache and the program's own cache folder (which keeps, among others, the
// graphics driver's compiled shaders, as a user's does from the second start on) and is not counted.
void firstWindow(benchmark::State &state)
{
    constexpr int rounds = 5;
    VirtualDisplay display;
    if (!display.ok()) {
        state.SkipWithError("no virtual display (Xvfb)");
        return;
    }
    std::vector<double> bare, app, bareDrawn, appPage;
    const QTemporaryDir bareCache, appCache;
    for (auto _ : state) {
        for (int round = 0; round <= rounds; ++round) {
            for (const bool isApp : {false, true}) {
                const QTemporaryDir home;
                const auto process = program(QString::fromUtf8(isApp ? APP_PROGRAM : BARE_WINDOW_PROGRAM), display.name(), home,
                                             isApp ? appCache : bareCache);
                QElapsedTimer sinceStart;
                const double ms = display.untilFirstWindow(*process, sinceStart);
                const double drawnMs = ms >= 0 ? untilDrawn(*process, isApp, sinceStart) : -1;
                stop(*process);
                if (ms < 0 || drawnMs < 0) {
                    state.SkipWithError(isApp ? "the app showed no window or no page" : "the bare window did not show");
                    return;
                }
                if (round == 0)
                    continue;
                (isApp ? app : bare).push_back(ms);
                (isApp ? appPage : bareDrawn).push_back(drawnMs);
            }
        }
    }
    state.counters["bare_window_ms"] = median(bare);
    state.counters["bare_spread_ms"] = spread(bare);
    state.counters["app_window_ms"] = median(app);
    state.counters["app_spread_ms"] = spread(app);
    state.counters["ratio_to_bare"] = median(app) / median(bare);
    state.counters["bare_first_frame_ms"] = median(bareDrawn);
    state.counters["app_first_page_ms"] = median(appPage);
    state.counters["first_page_ratio_to_bare_frame"] = median(appPage) / median(bareDrawn);
}
BENCHMARK(firstWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
