#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include "app/HandOverMessage.h"

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;

namespace lumerant {

class AppRoot;
class ApplicationEvents;
class ColorSchemeSource;
class CommandMenu;
class LibraryStore;
class Localizer;
class QuitController;
class ShellViewModel;
class SingleInstance;
class Theme;
class UnixSignalWatcher;

// The application: one copy per user, the preference migration before anything reads a
// preference, the stores and the window's root (made once, when first needed), the one window, the
// hand-over from later copies and every way of quitting.
class LumerantApp final : public QObject
{
    Q_OBJECT

public:
    using OpenUrlHandler = std::function<bool(const QUrl &)>;

    explicit LumerantApp(QGuiApplication &application, QObject *parent = nullptr);
    ~LumerantApp() override;
    LumerantApp(const LumerantApp &) = delete;
    LumerantApp &operator=(const LumerantApp &) = delete;

    // Runs the application; the process's exit code.
    int run();

    // Offers the URLs in order until the handler accepts one; later URLs are not offered.
    static void offerUrls(const QList<QUrl> &urls, const OpenUrlHandler &handler);

    // Brings the window up for a hand-over: out of the dock, raised and asking for the focus,
    // keeping it maximised or full screen when it was.
    static void raiseWindow(QWindow &window, const QString &activationToken);

    // Sign-in answers whether it completes a pending sign-in; until it lands nothing is accepted.
    void setOpenUrlHandler(OpenUrlHandler handler) { m_openUrl = std::move(handler); }

private:
    QCoro::Task<std::optional<int>> handOverToRunningCopy();
    bool startUpAndLoadWindow();
    void startUp();
    bool loadWindow();
    void showContent();
    void reportShown();
    void received(const HandOverMessage &message);
    void rememberFrame();

    Localizer &localizer();
    Theme &theme();
    LibraryStore &library();
    ShellViewModel &shell();
    AppRoot &appRoot();

    QGuiApplication &m_application;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<ApplicationEvents> m_events;
    std::unique_ptr<CommandMenu> m_commands;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<UnixSignalWatcher> m_signals;
    std::unique_ptr<ColorSchemeSource> m_desktopScheme;
    std::unique_ptr<Localizer> m_localizer;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<ShellViewModel> m_shell;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    bool m_contentBuilt = false;
    OpenUrlHandler m_openUrl = [](const QUrl &) { return false; };
};

} // namespace lumerant
