/*
 * Shared fixture for the settings page tests. It provides a fake for each service the page uses,
 * and a SettingsPageTest base that owns real preferences, localizer and library in a temporary
 * folder and hands them, with the fakes, to every page it builds. Tests steer the fakes by writing
 * their public fields and read back what the page asked of them from the recording fields. Each
 * asynchronous fake records its call and then yields to a later event-loop turn before answering,
 * so tests must wait with qWaitFor or settle.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>

#include "base/AppInfo.h"
#include "base/Preferences.h"
#include "support/VirtualClock.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "views/settings/PreferencesConsentRecord.h"
#include "views/settings/SettingsPage.h"

namespace lumerant::test {

// Every fake answers on a later turn of the event loop, so that code relying on an answer
// arriving inside the call shows up.
inline QCoro::Task<> laterTurn()
{
    // A zero-length sleep still suspends; the coroutine resumes only after control returns to the
    // event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// The backend's /health, answering after `delay` on the test's clock.
class FakeServiceStatus final : public CloudServiceStatus
{
public:
    explicit FakeServiceStatus(Clock &clock) : m_clock(clock) {}

    // failure and enabled are copied before suspending, so changing them after the call cannot
    // alter this answer. The delay then passes on the virtual clock, which moves only when a test
    // advances it. Whether the sleep completed is ignored.
    QCoro::Task<Result<bool, AppError>> serviceStatus() override
    {
        ++requests;
        const std::optional<AppError> failing = failure;
        const bool answer = enabled;
        co_await laterTurn();
        const bool elapsed = co_await m_clock.sleep(delay);
        Q_UNUSED(elapsed);
        if (failing)
            co_return *failing;
        co_return answer;
    }

    int requests = 0;
    bool enabled = true;
    std::optional<AppError> failure;
    // Zero answers right after the later turn. A longer delay needs m_clock.advance before the
    // answer comes.
    Clock::Duration delay{0};

private:
    // Held by reference. The fixture declares m_clock before m_status, so the clock is built first
    // and destroyed last.
    Clock &m_clock;
};

class FakeReleaseUpdates final : public ReleaseUpdates
{
public:
    // Counts the call and records the versions the page sent before suspending, and copies the
    // answer at that moment.
    QCoro::Task<Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError>> latestRelease(QString marketingVersion,
                                                                                                QString buildVersion) override
    {
        ++checks;
        sentVersions = {marketingVersion, buildVersion};
        const auto answer = latest;
        co_await laterTurn();
        co_return answer;
    }

    // The release is recorded before the wait, so a download the page starts counts even if the
    // page is gone before the answer.
    QCoro::Task<Result<QString, DirectReleaseDownloadError>> downloadVerified(DirectLatestRelease release) override
    {
        downloaded.append(release);
        const auto answer = download;
        co_await laterTurn();
        co_return answer;
    }

    int checks = 0;
    QStringList sentVersions;
    // By default the feed has no public release.
    Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError> latest = std::optional<DirectLatestRelease>();
    // By default a download fails, so a test that expects a saved path must set one.
    Result<QString, DirectReleaseDownloadError> download = DirectReleaseDownloadError{};
    QList<DirectLatestRelease> downloaded;
};

class FakeSettingsDesktop final : public SettingsDesktop
{
public:
    // Answers synchronously and keeps the URL in its encoded byte form so tests can inspect the
    // exact escapes.
    bool openUrl(const QUrl &url) override
    {
        opened.append(url.toEncoded());
        return opens;
    }
    // shows is read only after the later turn, so a value set right after the call still decides
    // the answer.
    QCoro::Task<bool> showFolder(const QString &folder) override
    {
        shownFolders.append(folder);
        co_await laterTurn();
        co_return shows;
    }
    void reveal(const QString &path) override { revealed.append(path); }

    bool opens = true;
    bool shows = true;
    QList<QByteArray> opened;
    QStringList shownFolders;
    QStringList revealed;
};

class FakeAccount final : public SettingsAccount
{
public:
    bool isSignedIn() const override { return signedIn; }
    bool isWorking() const override { return working; }
    bool isDeletingAccount() const override { return deleting; }
    std::optional<QString> accountDeletionErrorMessage() const override { return deletionError; }
    // Clearing goes through set so that it emits stateChanged, like every other change.
    void clearAccountDeletionErrorMessage() override { set(deletionError, std::optional<QString>()); }
    QCoro::Task<> deleteAccount() override
    {
        ++deletions;
        co_await laterTurn();
    }
    void setSessionPersistenceEnabled(bool enabled) override { persistenceCalls.append(enabled); }
    // The text encodes the key's integer value and the language's raw value, so tests can build
    // the expected string without a table.
    QString deletionText(DeletionText key, AppLanguage language) const override
    {
        return QStringLiteral("deletion-%1-%2").arg(int(key)).arg(rawValue(language));
    }

    // Tests change the account's state only through this method: it stores the value and emits
    // stateChanged, which is how the page learns of the change. A direct write to a field is never
    // announced.
    template <typename T>
    void set(T &field, T value)
    {
        field = std::move(value);
        Q_EMIT stateChanged();
    }

    bool signedIn = false;
    bool working = false;
    bool deleting = false;
    std::optional<QString> deletionError;
    int deletions = 0;
    QList<bool> persistenceCalls;
};

inline AppInfo appInfoWith(QVariantMap values)
{
    return AppInfo(std::move(values), false);
}

class SettingsPageTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so m_folder exists before the preferences and
    // library paths are taken from it. m_info installs the default running version 1.4, build 20,
    // and support details for every test.
    SettingsPageTest()
        : m_info(appInfoWith({{AppInfo::marketingVersionKey, QStringLiteral("1.4")},
                              {AppInfo::buildNumberKey, QStringLiteral("20")},
                              {AppInfo::webDomainKey, QStringLiteral("maker.example")},
                              {AppInfo::supportEmailKey, QStringLiteral("help@maker.example")}}))
        , m_preferences(QStringLiteral("settings-test"), m_folder.filePath(QStringLiteral("config")))
        , m_localizer(m_preferences, LocalizationTable::builtIn())
        , m_library(Persistence(m_folder.filePath(QStringLiteral("data"))))
        , m_status(std::make_shared<FakeServiceStatus>(m_clock))
        , m_updates(std::make_shared<FakeReleaseUpdates>())
        , m_desktop(std::make_shared<FakeSettingsDesktop>())
    {
        // English is selected so page texts match the en() table lookups in the tests.
        m_localizer.setSelected(QStringLiteral("en"));
    }

    // The page receives raw pointers to fixture members and shared pointers to the fakes, so a
    // page must not outlive the fixture. The data folder lies inside the temporary folder and is
    // not created here.
    SettingsPageDependencies dependencies(std::shared_ptr<NotificationAuthorization> notifications = nullptr)
    {
        SettingsPageDependencies deps;
        deps.preferences = &m_preferences;
        deps.localizer = &m_localizer;
        deps.library = &m_library;
        deps.account = &m_account;
        deps.clock = &m_clock;
        deps.serviceStatus = m_status;
        deps.notifications = std::move(notifications);
        deps.updates = m_updates;
        deps.desktop = m_desktop;
        // Each page gets its own consent record, but all records work on the same preferences.
        deps.consent = std::make_shared<PreferencesConsentRecord>(m_preferences);
        deps.dataFolder = [this] { return m_folder.filePath(QStringLiteral("Lumerant")); };
        return deps;
    }

    std::unique_ptr<SettingsPage> makePage(std::shared_ptr<NotificationAuthorization> notifications = nullptr)
    {
        return std::make_unique<SettingsPage>(dependencies(std::move(notifications)));
    }

    // Lets the fakes' later turns and the page's continuations run.
    static void settle()
    {
        // Five passes give chained continuations several turns to run; work needing more turns
        // calls settle again or uses qWaitFor.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir m_folder;
    AppInfoOverride m_info;
    VirtualClock m_clock;
    Preferences m_preferences;
    Localizer m_localizer;
    LibraryStore m_library;
    FakeAccount m_account;
    std::shared_ptr<FakeServiceStatus> m_status;
    std::shared_ptr<FakeReleaseUpdates> m_updates;
    std::shared_ptr<FakeSettingsDesktop> m_desktop;
};

} // namespace lumerant::test
