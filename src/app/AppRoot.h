#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include <QCoroTask>

#include "base/Preferences.h"
#include "engine/BatchViewModel.h"
#include "library/Persistence.h"

class QGuiApplication;

namespace lumerant {

class AccountAvatarImageStore;
class AccountAvatarImages;
class ApplicationEvents;
class AuthenticationEngineBridge;
class AuthenticationService;
class AuthenticationServiceAccess;
class AuthenticationSettingsAccount;
class FreedesktopDesktopActions;
class PendingWrites;
class PurchaseStore;
class PurchaseStoreForwarding;
class LibraryStore;
class Localizer;
class RemoteHistoryService;
class RootAccount;
class RootPages;
class RootViewModel;

// What the window's object graph is built over: the application's preferences, data folder and
// process-wide services (AppRoot::applicationServices()), or a test's own.
struct AppRootServices
{
    Preferences &preferences;
    // The data folder of the three engines.
    Persistence persistence;
    // What every engine is made with besides the sign-in service's bridge, which the root adds.
    // The server history client signs and is admitted through the same session and gate, and
    // sends to the same base URL through the same transport.
    BatchEngineServices engines;
    AccountAvatarImageStore &avatarStore;
    PurchaseStore &purchases;
    // Tracks what the quit path must await.
    PendingWrites &pendingWrites;
};

// The window's object graph, built once: the root with its engines and services, and the page
// objects it hands its pages (each made with its page, over the services kept here). One server
// history client serves every history page of the window's life.
class AppRoot final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRoot)

public:
    AppRoot(LibraryStore &library, Localizer &localizer, AuthenticationService &authentication, AppRootServices services,
            QObject *parent = nullptr);
    ~AppRoot() override;

    // The application's process-wide services: made at first use and kept for the process's life,
    // so that every engine shares one backend session, admission gate and concurrency setting.
    static AppRootServices applicationServices();
    // What the application's quit path awaits: the writes of applicationServices().
    static PendingWrites &applicationPendingWrites();
    // The image requests of applicationServices()' engines on the wire, which the quit path awaits too.
    static PendingWrites &applicationAnswersInFlight();
    // The application's sign-in service, over the desktop keyring, the standard preferences and
    // the backend session of applicationServices().
    static AuthenticationService &applicationAuthentication();

    RootViewModel &root() const { return *m_root; }
    RootPages &pages() const { return *m_pages; }
    const AppRootServices &services() const { return m_services; }
    // The server history client every history page is given.
    std::shared_ptr<RemoteHistoryService> remoteHistory() const { return m_history; }

    // The menu's commands, a second launch and the quit path reach the root; so does the
    // application becoming active again (not its first activation).
    static void connectEvents(ApplicationEvents &events, RootViewModel &root, QGuiApplication &application);
    // Loads what the window shows while the data-folder maintenance, already started, runs on.
    // `cancelled` is asked after the loads (the window closed or the application is quitting).
    void startUp(QCoro::Task<> maintenance, std::function<bool()> cancelled);

private:
    void installPages();

    LibraryStore &m_library;
    Localizer &m_localizer;
    AppRootServices m_services;
    std::unique_ptr<AuthenticationEngineBridge> m_engineBridge;
    std::unique_ptr<RootAccount> m_account;
    std::unique_ptr<AuthenticationServiceAccess> m_access;
    std::unique_ptr<AuthenticationSettingsAccount> m_settingsAccount;
    std::unique_ptr<AccountAvatarImages> m_avatarImages;
    std::unique_ptr<PurchaseStoreForwarding> m_purchases;
    std::unique_ptr<FreedesktopDesktopActions> m_desktop;
    std::shared_ptr<RemoteHistoryService> m_history;
    std::unique_ptr<RootViewModel> m_root;
    std::unique_ptr<RootPages> m_pages;
};

} // namespace lumerant
