#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/AppRoot.h"
#include "auth/AuthenticationServiceFixture.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "views/history/HistoryPage.h"
#include "views/history/RemoteHistoryService.h"
#include "views/root/RootPages.h"

namespace lumerant::test {
namespace {

// The application's own object graph over a sign-in service that talks only to the fake server.
class AppRootTest : public AuthenticationServiceFixture
{
protected:
    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("app-root-test"), m_folder.path()};
    Localizer m_localizer{m_preferences, LocalizationTable::shared()};
    LibraryStore m_library{Persistence(m_folder.path() + QStringLiteral("/data"))};
    AuthenticationService m_authentication{environment()};
};

TEST_F(AppRootTest, EveryHistoryPageOfTheWindowsLifeSharesTheRootsServerHistoryClient)
{
    AppRoot appRoot(m_library, m_localizer, m_authentication);
    const std::shared_ptr<RemoteHistoryService> client = appRoot.remoteHistory();
    ASSERT_TRUE(client);
    const long held = client.use_count();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        {
            QObject pageItem;
            auto *page = qobject_cast<HistoryPage *>(appRoot.pages().make(QStringLiteral("history"), &pageItem));
            ASSERT_NE(page, nullptr);
            // The page holds the root's client, not one of its own.
            EXPECT_EQ(client.use_count(), held + 1);
        }
        // Gone with its page; the root keeps the same client for the next opening.
        EXPECT_EQ(client.use_count(), held);
        EXPECT_EQ(appRoot.remoteHistory(), client);
    }
}

} // namespace
} // namespace lumerant::test
