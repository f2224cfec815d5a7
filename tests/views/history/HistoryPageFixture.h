#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/Preferences.h"
#include "support/VirtualClock.h"
#include "localisation/LocalizationTable.h"
#include "views/history/HistoryListModel.h"
#include "views/history/HistoryPage.h"
#include "views/history/ServerHistory.h"
#include "views/common/ViewTestSupport.h"
#include "views/common/FakeDesktopActions.h"

namespace lumerant::test {

// A record made at the wall time in the zone.
inline HistoryRecord recordAt(const QDateTime &localTime, const QTimeZone &zone, const QString &prompt = QStringLiteral("prompt"))
{
    HistoryRecord record;
    record.date = QDateTime(localTime.date(), localTime.time(), zone).toUTC();
    record.prompt = prompt;
    record.outputFolder = QStringLiteral("/out/folder");
    record.successes = 1;
    return record;
}

// A history page over a loaded library, a scripted backend and a virtual clock, in a chosen zone.
class HistoryPageTest : public ::testing::Test
{
protected:
    void SetUp() override { m_localizer.setSelected(QStringLiteral("en")); }

    // The zone of the records made after it and of the page.
    void useZone(const QByteArray &zone) { m_zone = QTimeZone(zone); }

    void open(QList<HistoryRecord> records)
    {
        openInTheSystemZone(std::move(records));
        m_page->setZoneSource([this] { return m_zone; });
    }
    // The page as the application makes it: its zone is the desktop's own.
    void openInTheSystemZone(QList<HistoryRecord> records)
    {
        m_page.reset();
        m_library = std::make_unique<HeldLibrary>(std::move(records));
        m_page = std::make_unique<HistoryPage>(*m_library->store, m_localizer, &m_root, m_service, &m_desktop, m_clock);
    }

    // A record made at the wall time in the page's zone.
    HistoryRecord recordAt(const QDateTime &localTime, const QString &prompt = QStringLiteral("prompt")) const
    {
        return test::recordAt(localTime, m_zone, prompt);
    }

    // The date texts of the cards shown, in list order.
    QStringList shownDateTexts() const
    {
        QStringList texts;
        const HistoryListModel &model = m_page->records();
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.data(model.index(row), HistoryListModel::DateTextRole).toString());
        return texts;
    }

    QStringList shownPrompts() const
    {
        QStringList prompts;
        for (const HistoryRecord &record : m_page->records().rows())
            prompts.append(record.prompt);
        return prompts;
    }

    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("views-test"), m_folder.path()};
    Localizer m_localizer{m_preferences, LocalizationTable::builtIn()};
    VirtualClock m_clock{QDateTime(QDate(2026, 4, 10), QTime(12, 0), QTimeZone::utc())};
    FakeRootView m_root;
    FakeDesktopActions m_desktop;
    std::shared_ptr<FakeRemoteHistory> m_service = std::make_shared<FakeRemoteHistory>();
    QTimeZone m_zone = QTimeZone::utc();
    std::unique_ptr<HeldLibrary> m_library;
    std::unique_ptr<HistoryPage> m_page;
};

// Sets an environment variable for the scope (the time zone of the desktop: TZ).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value) : m_name(name), m_previous(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_was)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_was;
};

} // namespace lumerant::test
