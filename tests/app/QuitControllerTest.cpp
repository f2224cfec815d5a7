/*
 * Tests drive a QuitController wired to one ApplicationEvents, two PendingWrites registries
 * (`writes` for disk edits, `answers` for image requests), a localizer and a VirtualClock. Each
 * test starts a quit with requestQuit plus answer, with terminate, or with finishBlocking, then
 * watches the willTerminate and readyToExit spies. An image on the wire is a hold taken from
 * `answers` and kept in onTheWire, and taking it out of that list is how a request lands. Limits
 * run out only when the virtual clock is advanced, so timing is exact and needs no real waiting.
 */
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
#include "views/common/ViewsTestSupport.h"

namespace lumerant {
namespace {

class QuitControllerTest : public ::testing::Test
{
protected:
    // Three image requests on the wire.
    void sendImages() { onTheWire = {answers.hold(), answers.hold(), answers.hold()}; }

    // Moves virtual time and lets the woken waits run.
    void advance(Clock::Duration duration)
    {
        clock.advance(duration);
        // The clock only wakes the sleeping waits; their continuations run from the event loop, so
        // readyToExit may come only after this call.
        QCoreApplication::processEvents();
    }

    ApplicationEvents events;
    PendingWrites writes;
    PendingWrites answers;
    test::TestLocalizer localizer;
    VirtualClock clock;
    // Members are built in declaration order, so the controller comes after everything it refers
    // to, and the spies below come after what they watch.
    QuitController quit{events, writes, answers, *localizer, clock};
    QSignalSpy terminating{&events, &ApplicationEvents::willTerminate};
    QSignalSpy ready{&quit, &QuitController::readyToExit};
    // Declared last, so it is destroyed first and its holds are let go while `answers` and the
    // controller still exist.
    QList<PendingWrites::Hold> onTheWire;
};

// Declining hides the confirmation without terminating, a stray answer is ignored, and a confirmed
// quit emits willTerminate once and then readyToExit.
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
    // readyToExit arrives through the event loop, so the test waits for it rather than checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
    EXPECT_EQ(terminating.size(), 1);
    EXPECT_TRUE(quit.mayClose());

    quit.requestQuit();
    EXPECT_FALSE(quit.isConfirmationVisible()) << "no second confirmation while quitting";
}

TEST_F(QuitControllerTest, TerminationWaitsForPendingWritesUpToTheLimit)
{
    const CancelToken never = CancelToken::create();
    // The write sleeps an hour of virtual time with a token that is never cancelled, so only
    // writeLimit can end the wait.
    writes.track(clock.sleep(std::chrono::hours(1), never));
    quit.terminate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit.isConfirmationVisible());
    EXPECT_EQ(terminating.size(), 1);
    // One millisecond short of the limit nothing is ready, and the last millisecond releases it:
    // the limit is exact.
    clock.advance(QuitController::writeLimit - std::chrono::milliseconds(1));
    EXPECT_TRUE(ready.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
}

TEST_F(QuitControllerTest, TheConfirmationCountsTheImagesStillBeingMade)
{
    quit.requestQuit();
    EXPECT_EQ(quit.imagesMessage(), QString()) << "nothing to say while no image is on the wire";
    sendImages();
    // The spy is created after sendImages, so only the two removals below are counted, one signal
    // each, giving the expected 2.
    QSignalSpy changed(&quit, &QuitController::imagesMessageChanged);
    EXPECT_EQ(quit.imagesMessage(),
              QStringLiteral("3 images are still being made and are charged either way. Quitting waits until they are saved; "
                             "the wait offers “Quit Now”, which loses them."));
    EXPECT_EQ(quit.waitingDetail(), "The app quits as soon as they are saved. Quitting now loses them, although they are charged.");
    onTheWire.removeLast();
    onTheWire.removeLast();
    EXPECT_TRUE(quit.imagesMessage().startsWith("1 image is still being made")) << quit.imagesMessage().toStdString();
    EXPECT_EQ(quit.waitingDetail(), "The app quits as soon as it is saved. Quitting now loses it, although it is charged.");
    EXPECT_EQ(changed.count(), 2);
    // The message is worked out again for the selected language on each call.
    localizer->setSelected(QStringLiteral("ja"));
    EXPECT_TRUE(quit.imagesMessage().startsWith(QStringLiteral("まだ1枚"))) << "it follows the language";
    onTheWire.clear();
    EXPECT_EQ(quit.imagesMessage(), QString());
}

// The confirmation offers only "Yes, Quit" and "No, Keep Working": in every language it names the
// button of the wait that follows, which quits without the images.
TEST_F(QuitControllerTest, TheConfirmationNamesTheWaitsQuitNowButton)
{
    // Each language is tried with one image and with three, so both the singular and plural
    // wording must name the Quit Now button.
    for (const char *language : {"zhHans", "ko", "en", "ja"}) {
        localizer->setSelected(QString::fromLatin1(language));
        for (const int images : {1, 3}) {
            onTheWire.clear();
            for (int i = 0; i < images; ++i)
                onTheWire.append(answers.hold());
            EXPECT_TRUE(quit.imagesMessage().contains(localizer->t(QStringLiteral("quitNow"))))
                << language << " " << images << ": " << quit.imagesMessage().toStdString();
        }
    }
}

// A confirmed quit waits for the images on the wire as long as a request may last, and says so;
// the user may quit at once; a termination from the system waits a few seconds only, also when it
// comes during a confirmed quit's wait.
TEST_F(QuitControllerTest, AQuitWaitsForTheImagesOnTheWireWithinItsLimit)
{
    struct Row
    {
        const char *name;
        // Starts the quit.
        std::function<void(QuitController &)> quit;
        // What ends the wait, after `wait` of virtual time: the answers landing, "Quit now", or nothing.
        enum class End { answers, quitNow, limit } end;
        Clock::Duration wait;
    };
    const auto confirmed = [](QuitController &controller) {
        controller.requestQuit();
        controller.answer(true);
    };
    const auto terminated = [](QuitController &controller) { controller.terminate(); };
    const auto confirmedThenTerminated = [](QuitController &controller) {
        controller.requestQuit();
        controller.answer(true);
        controller.terminate();
    };
    // Each row ends one millisecond after its wait. The last row shows that a termination shortens
    // a confirmed quit's wait to terminationAnswerLimit.
    const Row rows[] = {
        {"confirmed, the answers land", confirmed, Row::End::answers, std::chrono::seconds(200)},
        {"confirmed, quit now", confirmed, Row::End::quitNow, std::chrono::seconds(30)},
        {"confirmed, the requests' own limit", confirmed, Row::End::limit, QuitController::answerLimit},
        {"SIGTERM", terminated, Row::End::limit, QuitController::terminationAnswerLimit},
        {"SIGTERM during a confirmed wait", confirmedThenTerminated, Row::End::limit, QuitController::terminationAnswerLimit},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ApplicationEvents rowEvents;
        // Each row gets fresh events and its own controller. `writes`, `answers` and the clock are
        // shared across rows, and the clock keeps its advanced time.
        QuitController controller{rowEvents, writes, answers, *localizer, clock};
        QSignalSpy exits(&controller, &QuitController::readyToExit);
        sendImages();
        row.quit(controller);
        EXPECT_TRUE(controller.isWaitingForImages());
        EXPECT_EQ(controller.waitingMessage(), "Waiting for 3 images still being made\u2026");
        // The wait runs to one millisecond before its end, where no exit may have happened yet.
        advance(row.wait - std::chrono::milliseconds(1));
        EXPECT_TRUE(exits.isEmpty());
        switch (row.end) {
        case Row::End::answers:
            onTheWire.clear();
            break;
        case Row::End::quitNow:
            controller.quitNow();
            break;
        case Row::End::limit:
            advance(std::chrono::milliseconds(1));
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }));
        EXPECT_FALSE(controller.isWaitingForImages());
        EXPECT_TRUE(controller.mayClose());
        // The quitNow and limit rows leave their holds in place, so they are cleared here and the
        // next row starts from zero before sendImages adds three.
        onTheWire.clear();
    }
}

// With no holds in `answers`, a confirmed quit goes straight to exit without waiting for images.
TEST_F(QuitControllerTest, AQuitWithNothingOnTheWireDoesNotWait)
{
    quit.requestQuit();
    quit.answer(true);
    EXPECT_FALSE(quit.isWaitingForImages());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
}

// A save started from a willTerminate handler is tracked in `writes`. readyToExit comes only once
// that save has finished, so the count is 0 and the preset is in the file.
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

// finishBlocking returns only after the tracked background write has completed. A second call does
// not emit willTerminate again.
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
