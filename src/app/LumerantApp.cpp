#include "app/LumerantApp.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSessionManager>

#include "app/AppRoot.h"
#include "app/ApplicationEvents.h"
#include "app/CommandMenu.h"
#include "app/NotRespondingNotice.h"
#include "app/QuitController.h"
#include "app/ShellViewModel.h"
#include "app/SingleInstance.h"
#include "app/WindowGeometry.h"
#include "auth/AuthenticationService.h"
#include "base/AppInfo.h"
#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "design/AccessibleItemStates.h"
#include "design/QmlStores.h"
#include "design/Theme.h"
#include "app/DirectChannelDefaultsMigration.h"
#include "library/LibraryStore.h"
#include "library/StartupMaintenance.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "platform/DesktopColorScheme.h"
#include "platform/UnixSignalWatcher.h"
#include "views/root/RootPages.h"
#include "views/root/RootViewModel.h"

Q_LOGGING_CATEGORY(lcApp, "lumerant.app", QtWarningMsg)

namespace lumerant {
namespace {

QString activationTokenFromEnvironment()
{
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return token;
}

} // namespace

LumerantApp::LumerantApp(QGuiApplication &application, QObject *parent)
    : QObject(parent)
    , m_application(application)
{
}

LumerantApp::~LumerantApp()
{
    // The window's bindings read the stores: end the QML engine first.
    m_engine.reset();
}

int LumerantApp::run()
{
    const AppInfo &info = AppInfo::current();
    m_instance = std::make_unique<SingleInstance>(SingleInstance::standardBasePath(
        info.bundleIdentifier().value_or(QStringLiteral("lumerant")), info.distributionChannel().value_or(QString())));
    // Checked before anything reads or writes a preference, so a copy that hands over and ends
    // never touches the user's files.
    if (m_instance->claim() == SingleInstance::Role::primary)
        return startUpAndLoadWindow() ? QGuiApplication::exec() : 1;
    // The hand-over waits in the event loop, which it ends; started from the loop, so that an
    // exit always finds it running.
    QMetaObject::invokeMethod(this, [this] {
        QCoro::connect(handOverToRunningCopy(), this, [this](std::optional<int> exitCode) {
            if (!exitCode && !startUpAndLoadWindow())
                exitCode = 1;
            if (exitCode)
                QCoreApplication::exit(*exitCode);
        });
    }, Qt::QueuedConnection);
    return QGuiApplication::exec();
}

QCoro::Task<std::optional<int>> LumerantApp::handOverToRunningCopy()
{
    const HandOverMessage message
        = HandOverMessage::fromArguments(QCoreApplication::arguments(), activationTokenFromEnvironment());
    const SingleInstance::HandOver handedOver = co_await m_instance->handOver(message);
    switch (handedOver) {
    case SingleInstance::HandOver::delivered:
        co_return 0;
    case SingleInstance::HandOver::becamePrimary:
        co_return std::nullopt;
    case SingleInstance::HandOver::undelivered:
        break;
    }
    QFile errors;
    errors.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const NotRespondingNotice notice(Preferences::standard());
    co_await notice.tell(errors);
    co_return 1;
}

bool LumerantApp::startUpAndLoadWindow()
{
    startUp();
    return loadWindow();
}

void LumerantApp::startUp()
{
    const AppInfo &info = AppInfo::current();
    DirectChannelDefaultsMigration::perform(info.bundleIdentifier(), Preferences::standard());

    m_events = std::make_unique<ApplicationEvents>();
    m_commands = std::make_unique<CommandMenu>(*m_events);
    m_quit = std::make_unique<QuitController>(*m_events, AppRoot::applicationPendingWrites(), AppRoot::applicationAnswersInFlight(),
                                              localizer(), Clock::system());
    m_signals = std::make_unique<UnixSignalWatcher>();

    setOpenUrlHandler([](const QUrl &url) { return AppRoot::applicationAuthentication().handleOpenURL(url); });
    connect(m_instance.get(), &SingleInstance::messageReceived, this, &LumerantApp::received);
    connect(m_signals.get(), &UnixSignalWatcher::terminationRequested, m_quit.get(), &QuitController::terminate);
    connect(m_quit.get(), &QuitController::readyToExit, this, [this] {
        rememberFrame();
        QCoreApplication::exit(0);
    });
    // The session manager waits for this handler: the writes land before the session ends.
    connect(&m_application, &QGuiApplication::commitDataRequest, m_quit.get(),
            [this](QSessionManager &) { m_quit->finishBlocking(); });
    connect(&m_application, &QCoreApplication::aboutToQuit, m_quit.get(), [this] { m_quit->finishBlocking(); });

    // Started first: the store holds its loads (and so its writes) back until the legacy merge
    // is done.
    QCoro::Task<> maintenance = library().performStartupMaintenance(StartupMaintenanceLocations::standard());
    AppRoot::connectEvents(*m_events, appRoot().root(), m_application);
    appRoot().startUp(std::move(maintenance), [this] { return m_quit->isQuitting(); });
}

bool LumerantApp::loadWindow()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    installAccessibleItemStates();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    QmlStores::install(*m_engine, {
        {QStringLiteral("Localizer"), [this] { return &localizer(); }},
        {QStringLiteral("Theme"), [this] { return &theme(); }},
        {QStringLiteral("Library"), [this] { return &library(); }},
        {QStringLiteral("Shell"), [this] { return &shell(); }},
        {QStringLiteral("Root"), [this] { return &appRoot().root(); }},
        {QStringLiteral("Pages"), [this] { return &appRoot().pages(); }},
        {QStringLiteral("AppEvents"), QmlStores::existing(m_events.get())},
        {QStringLiteral("Commands"), QmlStores::existing(m_commands.get())},
        {QStringLiteral("QuitController"), QmlStores::existing(m_quit.get())},
    });

    const QRect frame = WindowGeometry::rememberedFrame(Preferences::standard()).value_or(QRect());
    const QSize size = WindowGeometry::restoredContentSize(frame.isValid() ? std::optional(frame.size()) : std::nullopt);
    m_engine->setInitialProperties({{QStringLiteral("width"), size.width()},
                                    {QStringLiteral("height"), size.height()},
                                    {QStringLiteral("showsContent"), false}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Lumerant/App/qml/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window)
        return false;
    if (frame.isValid() && size == frame.size())
        m_window->setPosition(frame.topLeft());
    if (WindowGeometry::restoresMaximized(Preferences::standard()))
        m_window->setWindowStates(Qt::WindowMaximized);
    // The window maps showing its background alone, as fast as any Qt Quick window; the menu bar
    // and the pages are built once that first frame is out and show together in the next one.
    // (Building them while the render thread draws the first frame was slower on a busy machine:
    // both threads compete for it.)
    connect(m_window, &QQuickWindow::frameSwapped, this, &LumerantApp::showContent, Qt::QueuedConnection);
    return true;
}

void LumerantApp::showContent()
{
    // Swaps of earlier frames may still be queued.
    if (m_contentBuilt)
        return;
    m_contentBuilt = true;
    disconnect(m_window, &QQuickWindow::frameSwapped, this, &LumerantApp::showContent);
    m_window->setProperty("showsContent", true);
    // On the render thread, once: the first frame synchronised after the pages were built is the
    // first to show them, and its swap reports them shown.
    const auto once = [](Qt::ConnectionType type) { return Qt::ConnectionType(type | Qt::SingleShotConnection); };
    connect(m_window, &QQuickWindow::afterSynchronizing, this, [this, once] {
        connect(m_window, &QQuickWindow::frameSwapped, this, &LumerantApp::reportShown, once(Qt::QueuedConnection));
    }, once(Qt::DirectConnection));
}

void LumerantApp::reportShown()
{
    const bool hasRoot = m_window->findChild<QQuickItem *>(QStringLiteral("rootView")) != nullptr;
    qCInfo(lcApp).noquote() << "main window shown on page" << (hasRoot ? appRoot().root().routedPage() : QStringLiteral("none"));
}

void LumerantApp::received(const HandOverMessage &message)
{
    if (m_window)
        raiseWindow(*m_window, message.activationToken);
    if (message.kind == HandOverMessage::Kind::reopen)
        m_events->post(ApplicationEvents::reopenName);
    else
        offerUrls(message.urls, m_openUrl);
}

void LumerantApp::offerUrls(const QList<QUrl> &urls, const OpenUrlHandler &handler)
{
    for (const QUrl &url : urls) {
        if (handler(url))
            return;
    }
}

void LumerantApp::raiseWindow(QWindow &window, const QString &activationToken)
{
    // Qt's Wayland support takes the token from the environment when the window asks for focus.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    // Out of the dock as it went in: a maximised or full-screen window stays so. Not show(): that
    // makes any window normal again.
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    window.raise();
    window.requestActivate();
}

void LumerantApp::rememberFrame()
{
    if (m_window)
        WindowGeometry::rememberWindow(Preferences::standard(), m_window->windowStates(), m_window->geometry());
}

Localizer &LumerantApp::localizer()
{
    if (!m_localizer)
        m_localizer = std::make_unique<Localizer>(Preferences::standard(), LocalizationTable::builtIn());
    return *m_localizer;
}

Theme &LumerantApp::theme()
{
    if (!m_theme) {
        m_desktopScheme = std::make_unique<DesktopColorScheme>();
        m_theme = std::make_unique<Theme>(Preferences::standard(), *m_desktopScheme, &localizer());
    }
    return *m_theme;
}

LibraryStore &LumerantApp::library()
{
    if (!m_library)
        m_library = std::make_unique<LibraryStore>(Persistence());
    return *m_library;
}

ShellViewModel &LumerantApp::shell()
{
    if (!m_shell)
        m_shell = std::make_unique<ShellViewModel>(localizer(), &appRoot().root());
    return *m_shell;
}

AppRoot &LumerantApp::appRoot()
{
    if (!m_root)
        m_root = std::make_unique<AppRoot>(library(), localizer(), AppRoot::applicationAuthentication(),
                                           AppRoot::applicationServices());
    return *m_root;
}

} // namespace lumerant
