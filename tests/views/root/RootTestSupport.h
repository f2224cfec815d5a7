#pragma once

#include <memory>
#include <optional>

#include <QPromise>
#include <QTemporaryDir>

#include <QCoroFuture>
#include <QCoroTask>

#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "design/ClockStore.h"
#include "design/Theme.h"
#include "engine/BatchViewModel.h"
#include "engine/BatchViewModelTestAccess.h"
#include "engine/EngineTestSupport.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "platform/ColorSchemeSource.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "support/views/ViewHarness.h"
#include "views/account/AccountSheetModel.h"
#include "views/account/FakeAccountAvatarImages.h"
#include "views/account/FakeAuthenticationAccess.h"
#include "views/common/FakeDesktopActions.h"
#include "views/history/HistoryPage.h"
#include "views/presets/PresetsPage.h"
#include "views/account/PurchaseStore.h"
#include "views/account/RechargePage.h"
#include "views/root/RootPages.h"
#include "views/root/RootViewModel.h"
#include "views/settings/DesktopNotificationAuthorization.h"
#include "views/settings/SettingsPageFixture.h"
#include "views/common/ViewTestSupport.h"
#include "views/workspace/WorkspaceViewModel.h"

namespace lumerant {

namespace test {

class FakeRootAccount final : public RootAccount
{
public:
    AccountLineState lineState() const override { return state; }
    QString displayName() const override { return QStringLiteral("Mika"); }
    QString verificationStatus() const override { return QStringLiteral("standard"); }
    std::optional<QString> errorMessage() const override { return error; }
    void clearErrorMessage() override
    {
        error.reset();
        Q_EMIT changed();
    }
    void configureIfNeeded() override { calls.append(QStringLiteral("configure")); }
    void restorePersistedSessionIfNeeded() override { calls.append(QStringLiteral("restore")); }
    void refreshAccountStatus() override { calls.append(QStringLiteral("refresh")); }

    AccountLineState state;
    std::optional<QString> error;
    QStringList calls;
};

// Release answers held until the test gives them.
struct FakeReleases
{
    std::optional<DirectLatestRelease> latest;
    std::optional<QString> downloadedPath;
    QStringList requests;
    std::shared_ptr<QPromise<void>> downloadGate;

    RootUpdateSource source()
    {
        RootUpdateSource update;
        update.marketingVersion = QStringLiteral("1.4");
        update.buildVersion = QStringLiteral("20");
        update.latestRelease = [this]() -> QCoro::Task<std::optional<DirectLatestRelease>> {
            requests.append(QStringLiteral("check"));
            // A copy: GCC 12 may move out of a member named in co_return.
            std::optional<DirectLatestRelease> answer = latest;
            co_return answer;
        };
        update.download = [this](DirectLatestRelease release) -> QCoro::Task<std::optional<QString>> {
            requests.append(QStringLiteral("download ") + RootRules::releaseCandidate(release));
            if (downloadGate)
                co_await downloadGate->future();
            std::optional<QString> answer = downloadedPath;
            co_return answer;
        };
        return update;
    }
};

inline DirectLatestRelease release(const QString &version, qint64 build)
{
    DirectLatestRelease r;
    r.version = version;
    r.build = build;
    return r;
}

inline GenerationFailureNotice notice(const QStringList &reasons)
{
    GenerationFailureNotice n;
    for (qsizetype i = 0; i < reasons.size(); ++i)
        n.failures.append({QUuid::createUuid(), i + 1, reasons[i]});
    return n;
}

// Publishes `failures` as the engine's notice, each with its failed job in the queue as a run
// leaves them.
inline void setFailures(BatchViewModel &engine, const GenerationFailureNotice &failures)
{
    QList<ImageJob> jobs = engine.jobs();
    for (const GenerationFailureItem &item : failures.failures) {
        if (std::any_of(jobs.cbegin(), jobs.cend(), [&item](const ImageJob &job) { return job.id == item.jobID; }))
            continue;
        ImageJob job;
        job.id = item.jobID;
        job.sourcePath = ImageJob::promptOnlySourcePath;
        job.outputIndex = item.outputIndex;
        job.status = JobStatus::failed;
        job.error = item.reason;
        jobs.append(job);
    }
    BatchViewModelTestAccess::setJobs(engine, jobs);
    BatchViewModelTestAccess::setNotice(engine, failures);
}

// The root over fake services in a private folder, with the page objects of the workflows, the
// credits page and the account sheet. Declare it before the harness that shows it, so that the
// view goes first.
class RootFixture
{
public:
    RootFixture()
    {
        m_l.setSelected(QStringLiteral("en"));
        rebuild();
        for (LumerantWorkflow workflow : {LumerantWorkflow::promptOnly, LumerantWorkflow::faceSwap, LumerantWorkflow::productModel}) {
            m_pages.setFactory(rawValue(workflow), [this, workflow](QObject *owner) -> QObject * {
                WorkspaceServices workspace{.preferences = m_preferences, .clock = m_clock};
                return new WorkspaceViewModel(m_root->engine(workflow), m_engineServices.concurrency, m_desktop, workspace,
                                              owner);
            });
        }
        m_pages.setFactory(QStringLiteral("presets"), [this](QObject *owner) -> QObject * {
            return new PresetsPage(m_library, m_l, m_root.get(), owner);
        });
        m_pages.setFactory(QStringLiteral("history"), [this](QObject *owner) -> QObject * {
            // The page asks the server once it is shown: m_serverRecords.
            m_history->historyAnswers.push_back(m_serverRecords);
            return new HistoryPage(m_library, m_l, m_root.get(), m_history, &m_desktop, m_clock, owner);
        });
        m_pages.setFactory(QStringLiteral("settings"), [this](QObject *owner) -> QObject * {
            SettingsPageDependencies deps;
            deps.preferences = &m_preferences;
            deps.localizer = &m_l;
            deps.library = &m_library;
            deps.account = &m_settingsAccount;
            deps.clock = &m_clock;
            deps.serviceStatus = std::make_shared<FakeServiceStatus>(m_clock);
            deps.updates = m_updates;
            deps.desktop = std::make_shared<FakeSettingsDesktop>();
            deps.consent = std::make_shared<PreferencesConsentRecord>(m_preferences);
            // Notifications ask a desktop that is not there: the request is refused.
            deps.notifications = std::make_shared<DesktopNotificationAuthorization>(QDBusConnection(QStringLiteral("no-bus")), m_clock);
            deps.dataFolder = [this] { return m_folder.filePath(QStringLiteral("data")); };
            return new SettingsPage(std::move(deps), owner);
        });
        m_pages.setFactory(QStringLiteral("recharge"), [this](QObject *owner) -> QObject * {
            return new RechargePage(m_l, m_auth, m_purchases, owner);
        });
        m_pages.setFactory(QStringLiteral("accountSheet"), [this](QObject *owner) -> QObject * {
            return new AccountSheetModel(m_l, m_auth, m_avatars, owner);
        });
    }

    // The root's stores take the place of the harness's own text table and library.
    void install(ViewHarness &view)
    {
        view.addStore(QStringLiteral("Root"), m_root.get());
        view.addStore(QStringLiteral("Pages"), &m_pages);
        view.addStore(QStringLiteral("Localizer"), &m_l);
        view.addStore(QStringLiteral("Library"), &m_library);
        view.addStore(QStringLiteral("Clock"), &m_clockStore);
    }

    // The theme over the fixture's preferences, text table and desktop scheme, as in the
    // application: what the settings page chooses, or m_preferences holds, reaches the window.
    void installTheme(ViewHarness &view) { view.addStore(QStringLiteral("Theme"), &m_theme); }

    // A new root, as at the next launch.
    void rebuild()
    {
        m_root.reset();
        const QString data = m_folder.path() + QStringLiteral("/data");
        RootServices services{.preferences = m_preferences,
                              .account = m_account,
                              .desktop = m_desktop,
                              .pendingWrites = m_pendingWrites,
                              .update = m_update ? *m_update : m_releases.source(),
                              .persistence = Persistence(data),
                              .makeEngine = [this, data](LumerantWorkflow workflow) {
                                  return std::make_unique<BatchViewModel>(m_library, workflow, Persistence(data), m_signOut,
                                                                          m_accountStatus, m_engineServices.services(data));
                              }};
        m_root = std::make_unique<RootViewModel>(m_library, m_l, std::move(services));
    }

    RootViewModel &root() { return *m_root; }
    BatchViewModel &engine(LumerantWorkflow workflow) { return m_root->engine(workflow); }
    QString stored(const QString &key) const { return m_preferences.string(key).value_or(QStringLiteral("<absent>")); }

    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("root-test"), m_folder.path()};
    Localizer m_l{m_preferences, LocalizationTable::builtIn()};
    // The library's documents, whose writes the test answers; owned by m_library.
    HeldLibraryDocuments *m_documents = new HeldLibraryDocuments({}, {});
    LibraryStore m_library{std::unique_ptr<LibraryDocuments>(m_documents)};
    FakeRootAccount m_account;
    FakeDesktopActions m_desktop;
    FakeReleases m_releases;
    // In place of the fake releases at the next rebuild().
    std::optional<RootUpdateSource> m_update;
    FakeAuthenticationAccess m_auth;
    FakeAccount m_settingsAccount;
    VirtualClock m_clock;
    // What the window times itself (an unasked dialog's first moment) runs on m_clock too.
    ClockStore m_clockStore{m_clock};
    EngineServiceFakes m_engineServices{m_clock, m_preferences};
    PendingWrites m_pendingWrites;
    std::shared_ptr<FakeRemoteHistory> m_history = std::make_shared<FakeRemoteHistory>();
    // What the settings page's update check finds: no public release, unless a test says otherwise.
    std::shared_ptr<FakeReleaseUpdates> m_updates = std::make_shared<FakeReleaseUpdates>();
    // What the backend's history lists to a history page as it first asks; none unless a test says.
    QList<RemoteHistoryRecord> m_serverRecords;
    FakeAvatarImages m_avatars;
    PurchaseStore m_purchases{PurchaseServiceClient{}};
    RecordingSignOut m_signOut;
    RecordingAccountStatus m_accountStatus;
    std::unique_ptr<RootViewModel> m_root;
    RootPages m_pages;
    FixedColorSchemeSource m_scheme{ColorScheme::light};
    Theme m_theme{m_preferences, m_scheme, &m_l};
};

// Picks `value` in one of the settings page's menus (the settings page shown), as the user does.
inline void chooseInSettings(ViewHarness &view, const QString &menu, const char *choices, const QString &value)
{
    const QVariantList rows = view.findObject(QStringLiteral("settingsPage"))
                                  ->property("page").value<QObject *>()->property(choices).toList();
    qsizetype index = 0;
    while (index < rows.size() && rows.at(index).toMap().value(QStringLiteral("value")) != value)
        ++index;
    ASSERT_LT(index, rows.size()) << value.toStdString();
    view.click(menu);
    view.click(QStringLiteral("choiceMenuRow") + QString::number(index));
}

} // namespace test
} // namespace lumerant
