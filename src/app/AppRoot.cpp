/*
 * Builds the window's object graph over services that the whole process shares. processServices()
 * makes those services once, on first use. applicationServices() hands out references to them,
 * together with a fresh clock, random source and persistence on each call. The constructor wraps
 * the sign-in service in adapters, builds the root view model with an engine factory, and then
 * registers page factories under a workflow's raw value or a page name. startUp begins preloading
 * locale dates in the background, runs the root's start-up alongside it, and discards the results
 * of both.
 */
#include "app/AppRoot.h"

#include <QGuiApplication>

#include "app/ApplicationEvents.h"
#include "app/AuthenticationEngineBridge.h"
#include "auth/AccountAvatarImageStore.h"
#include "auth/AuthenticationService.h"
#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Background.h"
#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "base/Random.h"
#include "engine/FileDialogDesktop.h"
#include "engine/GenerationNotificationManager.h"
#include "library/Persistence.h"
#include "localisation/Localizer.h"
#include "service/AppAttestationService.h"
#include "service/AppCheckDebugProvider.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/LumerantServiceClient.h"
#include "service/LumerantServiceConfiguration.h"
#include "service/LumerantServiceSession.h"
#include "service/NetworkHttpTransport.h"
#include "views/account/AccountAvatarModel.h"
#include "views/account/AccountAvatarStoreImages.h"
#include "views/account/AccountSheetModel.h"
#include "views/account/AuthenticationServiceAccess.h"
#include "views/settings/AuthenticationSettingsAccount.h"
#include "views/common/FreedesktopDesktopActions.h"
#include "views/account/GoogleLogo.h"
#include "views/history/HistoryPage.h"
#include "views/common/LocaleDates.h"
#include "views/presets/PresetsPage.h"
#include "views/account/PurchaseStore.h"
#include "views/account/PurchaseStoreForwarding.h"
#include "views/account/RechargePage.h"
#include "views/root/RootAccount.h"
#include "views/root/RootPages.h"
#include "views/root/RootViewModel.h"
#include "views/history/ServiceRemoteHistory.h"
#include "views/settings/SettingsPage.h"
#include "views/workspace/WorkspaceViewModel.h"

namespace lumerant {
namespace {

// Formats locale dates for the four app languages on a background thread. Callers only learn when
// this finishes, since nothing is returned.
QCoro::Task<> preloadLocaleDates()
{
    const auto preload = [] {
        QStringList locales;
        for (AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja})
            locales.append(Localizer::localeName(language));
        LocaleDates::preload(locales);
        return true;
    };
    co_await runInBackground(preload);
}

// The sidebar's 30-point picture of the signed-in user.
AccountAvatarModel *sidebarAvatar(AuthenticationAccess &account, AccountAvatarImages &images, QObject *owner)
{
    // The avatar is made with `owner` as its parent, so the page's owner frees it.
    auto *avatar = new AccountAvatarModel(images, [] { return GoogleLogo::image(); }, owner);
    avatar->setSize(30);
    const auto follow = [avatar, &account] { avatar->showUser(account.user()); };
    // Shows the current user at once, so the avatar is correct before the first stateChanged. The
    // connection ends when either the account or the avatar is destroyed.
    follow();
    QObject::connect(&account, &AuthenticationAccess::stateChanged, avatar, follow);
    return avatar;
}

// The client of the server history: the engines' base URL, transport, session and gate, with the
// consent as the root's preferences record it.
LumerantServiceClient historyClient(const AppRootServices &services)
{
    const BatchEngineServices &engines = services.engines;
    // Falls back to the defaults when the engines leave these unset. For example, a test that
    // passes an empty URL and a null transport gets the configured base URL and a new network
    // transport.
    const QUrl baseURL = engines.baseURL.isEmpty() ? LumerantServiceConfiguration::baseURL() : engines.baseURL;
    std::shared_ptr<HttpTransport> transport = engines.transport ? engines.transport : std::make_shared<NetworkHttpTransport>();
    return LumerantServiceClient(baseURL, std::move(transport), &engines.session, &engines.gate,
                                 LumerantServiceClient::consentCheck(services.preferences));
}

// The services the whole process shares, made together at first use and never destroyed:
// engines may still hold permits, requests may still ask the session and writes may still be
// pending while the application quits.
struct ProcessServices
{
    Preferences &preferences = Preferences::standard();
    AppAttestationService attestation{AppCheckDebugProvider::fromApplicationResources()};
    // Members are built in the order they are declared. The session needs `attestation`, and
    // `concurrency` needs `preferences` and `gate`, so these must stay declared after what they
    // use.
    LumerantServiceSession session{LumerantServiceSession::attestationTokenProvider(attestation)};
    GenerationRequestCoordinator gate;
    GenerationConcurrencySettings concurrency{preferences, gate};
    FileDialogDesktop desktop{preferences};
    GenerationNotificationManager notifications{preferences};
    AccountAvatarImageStore avatarStore{std::make_shared<NetworkHttpTransport>()};
    PurchaseStore purchases{PurchaseServiceClient{}};
    PendingWrites pendingWrites;
    // Kept apart from `pendingWrites`, so the quit path can await image requests on the wire
    // separately from writes.
    PendingWrites answersInFlight;
};

ProcessServices &processServices()
{
    // Heap-allocated and never deleted, so no destructor runs at exit. Static-local initialisation
    // builds exactly one instance, even if the first calls race.
    static auto *services = new ProcessServices;
    return *services;
}

} // namespace

AppRootServices AppRoot::applicationServices()
{
    ProcessServices &process = processServices();
    // Each call builds a new struct, but every reference in it points into the same
    // ProcessServices. Only the clock and random source are obtained anew.
    BatchEngineServices engines{.clock = Clock::system(),
                                .preferences = process.preferences,
                                .session = process.session,
                                .concurrency = process.concurrency,
                                .gate = process.gate,
                                .desktop = process.desktop,
                                .notifications = process.notifications,
                                .random = Random::system(),
                                .answersInFlight = process.answersInFlight};
    // `Persistence()` is default-constructed on each call, so it always names the application's
    // data folder rather than a test's.
    return AppRootServices{.preferences = process.preferences,
                           .persistence = Persistence(),
                           .engines = std::move(engines),
                           .avatarStore = process.avatarStore,
                           .purchases = process.purchases,
                           .pendingWrites = process.pendingWrites};
}

PendingWrites &AppRoot::applicationPendingWrites()
{
    return processServices().pendingWrites;
}

PendingWrites &AppRoot::applicationAnswersInFlight()
{
    return processServices().answersInFlight;
}

AuthenticationService &AppRoot::applicationAuthentication()
{
    // Built lazily on its first call and never deleted, independently of the first use of
    // processServices().
    static AuthenticationService *service = [] {
        ProcessServices &process = processServices();
        AuthenticationServiceEnvironment environment{.sessionStore = KeychainAuthenticationSessionStore::forApplication(),
                                                     .defaults = process.preferences,
                                                     .backendSession = process.session,
                                                     .avatarStore = process.avatarStore};
        // Gets its own NetworkHttpTransport, not the one held by the avatar store.
        environment.transport = std::make_shared<NetworkHttpTransport>();
        return new AuthenticationService(std::move(environment));
    }();
    return *service;
}

// Several initialisers use members initialised before them: `m_purchases` uses `*m_access`, while
// `m_avatarImages` and `m_history` use `m_services`. This works only because the header declares
// those members earlier, so reordering the declarations would break it.
AppRoot::AppRoot(LibraryStore &library, Localizer &localizer, AuthenticationService &authentication, AppRootServices services,
                 QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_localizer(localizer)
    , m_services(std::move(services))
    , m_engineBridge(std::make_unique<AuthenticationEngineBridge>(authentication))
    , m_account(std::make_unique<AuthenticationRootAccount>(authentication))
    , m_access(std::make_unique<AuthenticationServiceAccess>(authentication))
    , m_settingsAccount(std::make_unique<AuthenticationSettingsAccount>(authentication))
    , m_avatarImages(std::make_unique<AccountAvatarStoreImages>(m_services.avatarStore))
    , m_purchases(std::make_unique<PurchaseStoreForwarding>(*m_access, m_services.purchases))
    , m_desktop(std::make_unique<FreedesktopDesktopActions>())
    , m_history(std::make_shared<ServiceRemoteHistory>(historyClient(m_services)))
    , m_pages(std::make_unique<RootPages>())
{
    // Engines are made on demand through `makeEngine`, which passes the bridge in two roles.
    // Because `m_root` is declared after `m_engineBridge`, the root and its engines are destroyed
    // before the bridge.
    RootServices rootServices{.preferences = m_services.preferences,
                              .account = *m_account,
                              .desktop = *m_desktop,
                              .pendingWrites = m_services.pendingWrites,
                              .update = RootUpdateSource::standard(),
                              .persistence = m_services.persistence,
                              .makeEngine = [this](LumerantWorkflow workflow) {
                                  return std::make_unique<BatchViewModel>(m_library, workflow, m_services.persistence,
                                                                          *m_engineBridge, *m_engineBridge, m_services.engines);
                              }};
    m_root = std::make_unique<RootViewModel>(m_library, m_localizer, std::move(rootServices));
    // Lets the purchase forwarding react when the root view is first shown.
    connect(m_root.get(), &RootViewModel::shown, m_purchases.get(), &PurchaseStoreForwarding::rootViewShown);
    // The factories dereference `m_root`, so they are installed only after it exists.
    installPages();
}

AppRoot::~AppRoot() = default;

void AppRoot::installPages()
{
    // One workspace factory per workflow, keyed by `rawValue(workflow)`. Each page asks the root
    // for that workflow's engine, so every page of one workflow shares an engine.
    for (LumerantWorkflow workflow : {LumerantWorkflow::promptOnly, LumerantWorkflow::faceSwap, LumerantWorkflow::productModel}) {
        m_pages->setFactory(rawValue(workflow), [this, workflow](QObject *owner) -> QObject * {
            WorkspaceServices workspace{.preferences = m_services.preferences, .clock = m_services.engines.clock};
            return new WorkspaceViewModel(m_root->engine(workflow), m_services.engines.concurrency, *m_desktop, workspace,
                                          owner);
        });
    }
    // Each factory parents its new page to `owner`, which then owns and frees it.
    m_pages->setFactory(QStringLiteral("settings"), [this](QObject *owner) -> QObject * {
        return new SettingsPage(SettingsPageDependencies::standard(m_localizer, m_library, *m_settingsAccount, m_services.preferences,
                                                                   m_services.engines.clock, m_services.persistence),
                                owner);
    });
    m_pages->setFactory(QStringLiteral("recharge"), [this](QObject *owner) -> QObject * {
        return new RechargePage(m_localizer, *m_access, m_services.purchases, owner);
    });
    m_pages->setFactory(QStringLiteral("accountSheet"), [this](QObject *owner) -> QObject * {
        return new AccountSheetModel(m_localizer, *m_access, *m_avatarImages, owner);
    });
    m_pages->setFactory(QStringLiteral("sidebarAvatar"), [this](QObject *owner) -> QObject * {
        return sidebarAvatar(*m_access, *m_avatarImages, owner);
    });
    m_pages->setFactory(QStringLiteral("presets"), [this](QObject *owner) -> QObject * {
        return new PresetsPage(m_library, m_localizer, m_root.get(), owner);
    });
    // Every history page gets the same `m_history` pointer, so the remote history outlives any
    // single page.
    m_pages->setFactory(QStringLiteral("history"), [this](QObject *owner) -> QObject * {
        return new HistoryPage(m_library, m_localizer, m_root.get(), m_history, m_desktop.get(), m_services.engines.clock, owner);
    });
}

// Each connection uses the root as its context object, so the connections are dropped when the
// root is destroyed.
void AppRoot::connectEvents(ApplicationEvents &events, RootViewModel &target, QGuiApplication &application)
{
    RootViewModel *root = &target;
    connect(&events, &ApplicationEvents::reopen, root, &RootViewModel::reopen);
    connect(&events, &ApplicationEvents::selectPage, root, [root](const QString &page) { root->selectPage(page); });
    connect(&events, &ApplicationEvents::quickAction, root, [root](const QString &action) { root->quickAction(action); });
    connect(&events, &ApplicationEvents::willTerminate, root, &RootViewModel::willTerminate);
    // Only transitions into Qt::ApplicationActive reach the root; the inactive, hidden and
    // suspended states are ignored.
    connect(&application, &QGuiApplication::applicationStateChanged, root, [root](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            root->becameActive();
    });
}

void AppRoot::startUp(QCoro::Task<> maintenance, std::function<bool()> cancelled)
{
    // Both tasks start at once and are not awaited, so the locale preload does not wait for
    // maintenance. With `this` as context, the empty continuations are skipped if the AppRoot is
    // destroyed first.
    QCoro::connect(preloadLocaleDates(), this, [] {});
    QCoro::connect(m_root->startUp(std::move(maintenance), std::move(cancelled)), this, [] {});
}

} // namespace lumerant
