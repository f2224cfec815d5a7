#include <gtest/gtest.h>

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "app/ApplicationEvents.h"
#include "app/QuitController.h"
#include "base/Background.h"
#include "base/PendingWrites.h"
#include "support/VirtualClock.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "support/TestEnvironment.h"

namespace lumerant {
namespace {

class QuitControllerTest : public ::testing::Test
{
protected:
    ApplicationEvents events;
    PendingWrites writes;
    VirtualClock clock;
    QuitController quit{events, writes, clock};
    QSignalSpy terminating{&events, &ApplicationEvents::willTerminate};
    QSignalSpy ready{&quit, &QuitController::readyToExit};
};

TEST_F(QuitControllerTest, OnlyTheConfirmingAnswerQuits)
{
    quit.requestQuit();
    EXPECT_TRUE(quit.isConfirmationVisible());
    quit.answer(false);
    EXPECT_FALSE(quit.isConfirmationVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(terminating.isEmpty());
    EXPECT_TRUE(ready.isEmpty());

    quit.answer(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ready.isEmpty()) << "an answer without a visible confirmation does nothing";

    quit.requestQuit();
    quit.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
    EXPECT_EQ(terminating.size(), 1);
    EXPECT_TRUE(quit.mayClose());

    quit.requestQuit();
    EXPECT_FALSE(quit.isConfirmationVisible()) << "no second confirmation while quitting";
}

TEST_F(QuitControllerTest, TerminationWaitsForPendingWritesUpToTheLimit)
{
    const CancelToken never = CancelToken::create();
    writes.track(clock.sleep(std::chrono::hours(1), never));
    quit.terminate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit.isConfirmationVisible());
    EXPECT_EQ(terminating.size(), 1);
    clock.advance(QuitController::writeLimit - std::chrono::milliseconds(1));
    EXPECT_TRUE(ready.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
}

TEST_F(QuitControllerTest, AnEditStartedAtQuitIsOnDiskWhenTheAppMayExit)
{
    const QString folder = test::isolatedRoot() + QStringLiteral("/quit-edit");
    LibraryStore library{Persistence(folder)};
    QCoro::waitFor(library.loadPersistedContent());
    // The edit is announced by the same signal that owners of drafts and snapshots answer.
    QObject::connect(&events, &ApplicationEvents::willTerminate, &library, [&] {
        PromptPreset preset;
        preset.name = QStringLiteral("written at quit");
        preset.prompt = QStringLiteral("a prompt");
        writes.track(library.savePreset(preset));
    });
    quit.requestQuit();
    quit.answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
    EXPECT_EQ(writes.count(), 0);
    QFile file(folder + QStringLiteral("/presets.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("written at quit"));
}

TEST_F(QuitControllerTest, TheBlockingFinishServesTheLastMoments)
{
    bool written = false;
    QObject::connect(&events, &ApplicationEvents::willTerminate, &quit, [&] {
        auto write = [](bool *flag) -> QCoro::Task<> {
            const auto work = [] { return true; };
            *flag = co_await runInBackground(work);
        };
        writes.track(write(&written));
    });
    quit.finishBlocking();
    EXPECT_TRUE(written);
    EXPECT_EQ(terminating.size(), 1);
    quit.finishBlocking();
    EXPECT_EQ(terminating.size(), 1);
}

} // namespace
} // namespace lumerant
