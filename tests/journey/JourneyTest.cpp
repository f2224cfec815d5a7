#include <algorithm>
#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include "JourneyBackend.h"
#include "JourneyDesktop.h"
#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"
#include "model/AppError.h"
#include "support/IdentityEmulator.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"
#include "support/TestTls.h"

namespace lumerant::test {

namespace {

using namespace std::chrono_literals;

// The whole journey of a user through the built executable: stand-in services on 127.0.0.1, a
// private desktop, and the window driven through its accessibility tree. Each step is checked
// from outside: files on disk, the backend's request log, the keyring, the texts the window shows.
class Journey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.server().isRunning());
        ASSERT_TRUE(emulator.start()) << emulator.log().toStdString();
        ASSERT_TRUE(desktop.start()) << desktop.log().toStdString();
        QDir().mkpath(sources);
        for (int source = 1; source <= 6; ++source)
            ASSERT_TRUE(writeFile(sources + QStringLiteral("/product-%1.png").arg(source), encodedImage(QSize(256, 256))));
        // A file where the first result of the first source would go: it keeps its name and bytes.
        QDir().mkpath(QFileInfo(output + u'/' + planted).path());
        ASSERT_TRUE(writeFile(output + u'/' + planted, plantedBytes));
    }

    void TearDown() override
    {
        window.reset();
        for (auto &process : apps)
            end(*process);
    }

    // The app runs as on a user's desktop: X11, and Qt Quick's default threaded render loop over
    // OpenGL (Mesa's software rasteriser on the virtual display), never its software renderer.
    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char *name : {"QT_QUICK_BACKEND", "QSG_RENDER_LOOP", "QSG_RHI_BACKEND"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LUMERANT_TEST_BACKEND_URL"), backend.url(QString()));
        environment.insert(QStringLiteral("LUMERANT_TEST_IDENTITY_TOOLKIT_URL"), emulator.identityToolkitBase().toString());
        environment.insert(QStringLiteral("LUMERANT_TEST_SECURE_TOKEN_URL"), emulator.secureTokenBase().toString());
        environment.insert(QStringLiteral("LUMERANT_TEST_GOOGLE_ACCOUNTS_URL"), backend.url(QStringLiteral("google")));
        environment.insert(QStringLiteral("LUMERANT_TEST_GOOGLE_TOKEN_URL"), backend.url(QStringLiteral("google")));
        environment.insert(QStringLiteral("LUMERANT_TEST_GOOGLE_USERINFO_URL"), backend.url(QStringLiteral("google")));
        environment.insert(QStringLiteral("LUMERANT_TEST_ATTESTATION_URL"), backend.url(QStringLiteral("attestation")));
        environment.insert(QStringLiteral("LUMERANT_TEST_CA_FILE"), testCaCertificatePath());
        environment.insert(QStringLiteral("LUMERANT_APP_CHECK_DEBUG_TOKEN"), QStringLiteral("journey-debug-token"));
        return environment;
    }

    QProcess &startApp(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(appEnvironment());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(LUMERANT_APP_BINARY), arguments);
        process->waitForStarted(10000);
        apps.push_back(std::move(process));
        return *apps.back();
    }

    static void end(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Every file under the output folder, by path relative to it.
    QStringList outputFiles() const
    {
        QStringList files;
        // Hidden files are the app's own name reservations and staging copies, not results.
        QDirIterator it(output, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(output).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // The results of the runs so far: every output file but the planted one.
    QStringList results() const
    {
        QStringList files = outputFiles();
        files.removeAll(planted);
        return files;
    }

    bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 60s)
    {
        return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
    }

    // The sidebar's account button: the user's name, and the credits as its description.
    std::optional<AccessibleNode> accountButton()
    {
        const QList<AccessibleNode> nodes = window->nodes();
        return AccessibilityDriver::find(nodes, {QStringLiteral("Ada Journey"), QStringLiteral("push button")});
    }

    QString creditsText(int credits) const
    {
        return QStringLiteral("%1 credits available").arg(Localizer::number(credits, AppLanguage::en));
    }

    void startWindow()
    {
        QProcess &app = startApp();
        windowApp = &app;
        window = std::make_unique<AccessibilityDriver>(desktop.environment(), app);
        ASSERT_TRUE(window->waitFor([](const QList<AccessibleNode> &nodes) {
            return AccessibilityDriver::find(nodes, {QStringLiteral("Settings"), QStringLiteral("push button")}).has_value();
        }, 90s)) << window->dump().toStdString();
    }

    // The source panel, and the button that opens it.
    static inline const QString sourcePanel = QStringLiteral("Choose images or folders");

    // Adds a folder as sources through the source panel by typing its path, as a user can.
    void pickSourceFolder(const QString &folder)
    {
        ASSERT_TRUE(window->waitAndPress({sourcePanel, QStringLiteral("push button")}));
        ASSERT_NO_FATAL_FAILURE(answerFolderDialog(sourcePanel, QStringLiteral("Open"), folder, QStringLiteral("File name:")));
    }

    // Answers the file dialog titled `dialog` once it shows: its path typed in its `field`, then its
    // accept button.
    void answerFolderDialog(const QString &dialog, const QString &accept, const QString &folder,
                            const QString &field = QStringLiteral("Directory:"))
    {
        const Control path{field, QStringLiteral("text"), dialog};
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &) { return window->setText(path, folder); }))
            << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({accept, QStringLiteral("push button"), dialog}));
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            return !AccessibilityDriver::find(nodes, {dialog, QStringLiteral("dialog")});
        })) << window->dump().toStdString();
    }

    // The workflow's primary button: "Create, …" before a first run, "Generate again, …" after.
    static inline const Control createButton{QStringLiteral("Create, \u2026"), QStringLiteral("push button")};
    static inline const Control generateButton{QStringLiteral("Generate again, \u2026"), QStringLiteral("push button")};
    // The prompt page's editor, the one text field there without a name.
    static inline const Control promptEditor{QStringLiteral("Describe your idea"), QStringLiteral("text")};

    void signIn()
    {
        ASSERT_NO_FATAL_FAILURE(startWindow());
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Sign In"), QStringLiteral("push button")}));
        ASSERT_NO_FATAL_FAILURE(continueWithGoogle());
    }

    // On the account sheet: Google's page in the browser, the app's redirect handed over by a
    // second copy, and the sheet closed once the account shows its credits.
    void continueWithGoogle()
    {
        const qsizetype opened = desktop.openedUrls().size();
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Continue with Google"), QStringLiteral("push button")}))
            << window->dump().toStdString();

        // The browser: the page the opener was given, answered with the app's redirect.
        ASSERT_TRUE(waitUntil([&] { return desktop.openedUrls().size() > opened; })) << "nothing was opened";
        const QUrl page(desktop.openedUrls().constLast());
        ASSERT_TRUE(page.toString().startsWith(backend.url(QStringLiteral("google/")))) << page.toString().toStdString();
        const QUrlQuery query(page);
        const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
            + QStringLiteral("?state=") + query.queryItemValue(QStringLiteral("state")) + QStringLiteral("&code=journey-code");
        QProcess &second = startApp({redirect});
        // The copy starts, then waits up to its own limit (30 s) for the running one to take the
        // redirect; a loaded machine stretches both.
        ASSERT_TRUE(second.waitForFinished(120'000));
        EXPECT_EQ(second.exitCode(), 0) << "the second copy hands the redirect over and ends";

        ASSERT_TRUE(waitUntil([&] {
            const auto account = accountButton();
            return account && account->description == creditsText(backend.credits());
        })) << window->dump().toStdString();
        const QUrlQuery form(QString::fromUtf8(backend.server().requests("POST", QStringLiteral("/google/token")).constLast().body));
        EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("journey-code"));
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Close"), QStringLiteral("push button")}));
    }

    // The window is drawn by Qt Quick's render thread, as on a user's desktop: the software
    // renderer draws on the GUI thread and has none.
    static bool drawsOnRenderThread(const QProcess &app)
    {
        QDirIterator threads(QStringLiteral("/proc/%1/task").arg(app.processId()), QDir::Dirs | QDir::NoDotAndDotDot);
        while (threads.hasNext()) {
            if (readFile(threads.next() + QStringLiteral("/comm")).trimmed() == "QSGRenderThread")
                return true;
        }
        return false;
    }

    // A new user's first Create on the page the app opens with: signed out, no consent, no output
    // folder. Each is asked for in turn, and the run starts; its answer is held until released.
    void firstCreate()
    {
        ASSERT_NO_FATAL_FAILURE(startWindow());
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            return AccessibilityDriver::find(nodes, {QStringLiteral("AI Image Creation"), QStringLiteral("push button")})
                && AccessibilityDriver::find(nodes, {QStringLiteral("Sign In"), QStringLiteral("push button")});
        })) << "signed out, on the prompt page: " << window->dump().toStdString();
        ASSERT_TRUE(window->typeText(promptEditor, QStringLiteral("A lighthouse on a cliff at dawn")))
            << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress(createButton)) << window->dump().toStdString();
        ASSERT_NO_FATAL_FAILURE(continueWithGoogle());

        backend.script({JourneyBackend::Answer::held});
        ASSERT_TRUE(window->waitAndPress(createButton)) << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Agree and continue"), QStringLiteral("push button")}))
            << window->dump().toStdString();
        // No folder was ever chosen: the panel opens by itself, and its answer starts the run.
        ASSERT_NO_FATAL_FAILURE(answerFolderDialog(QStringLiteral("Choose Output Folder"), QStringLiteral("Choose Output Folder"), output));
        ASSERT_TRUE(waitForInFlight(1)) << window->dump().toStdString();
        EXPECT_TRUE(drawsOnRenderThread(*windowApp)) << "the window is not drawn by Qt Quick's threaded render loop";
    }

    // The smallest window a user can have: on every workflow page the primary button shows whole,
    // without scrolling. A window of its own before the first Create, so every page still reads
    // "Create"; it ends on the page the app opens with, as it began.
    void createOnScreenAtTheSmallestWindow()
    {
        ASSERT_NO_FATAL_FAILURE(startWindow());
        ASSERT_TRUE(window->resize(QSize(980, 680)));
        for (const char *workflow : {"workflow_faceSwap", "workflow_productModel", "workflow_promptOnly"}) {
            SCOPED_TRACE(workflow);
            ASSERT_TRUE(window->waitAndPress({english(workflow), QStringLiteral("push button")}));
            std::optional<AccessibilityDriver::Placement> shown;
            const bool whole = QTest::qWaitFor([&] {
                shown = window->placement(createButton);
                return shown && shown->window.size() == QSize(980, 680) && shown->window.contains(shown->node);
            }, 30000);
            ASSERT_TRUE(whole) << (shown ? QStringLiteral("Create at (%1, %2) %3x%4 in a window at (%5, %6) %7x%8")
                                               .arg(shown->node.x()).arg(shown->node.y()).arg(shown->node.width())
                                               .arg(shown->node.height()).arg(shown->window.x()).arg(shown->window.y())
                                               .arg(shown->window.width()).arg(shown->window.height())
                                         : QStringLiteral("Create is not on screen\n") + window->dump())
                                      .toStdString();
        }
        // Back to the first size, which the app remembers for the next start.
        ASSERT_TRUE(window->resize(QSize(1180, 763)));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto shown = window->placement(createButton);
            return shown && shown->window.size() == QSize(1180, 763);
        }, 30000));
        window.reset();
        end(*windowApp);
    }

    // A settings menu button as assistive technology announces it: its setting's label in the
    // window's language, then the value it shows, as the language joins them.
    static Control picker(const char *labelKey, const QString &value, AppLanguage language = AppLanguage::en)
    {
        return {LanguageJoins::labelled(language, Localizer::tableText(QString::fromLatin1(labelKey), language), value),
                QStringLiteral("push button")};
    }

    static QString english(const char *key) { return Localizer::tableText(QString::fromLatin1(key), AppLanguage::en); }

    // Opens a menu button, picks an entry of its menu, and waits until the button shows the choice.
    void choose(const Control &button, const QString &entry, const Control &chosen)
    {
        ASSERT_TRUE(window->waitAndPress(button)) << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({entry, QStringLiteral("menu item")})) << window->dump().toStdString();
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) { return AccessibilityDriver::find(nodes, chosen).has_value(); }))
            << window->dump().toStdString();
    }

    // While the first run's answer is on the wire: Dark and back, Japanese and back to English,
    // twice, from the settings page; then the run goes on and ends in a file.
    void switchLookAndLanguageMidRun()
    {
        const QString system = english("appearanceSystem");
        const QString dark = english("appearanceDark");
        const QString japanese = QStringLiteral("\u65e5\u672c\u8a9e");
        const QString inEnglish = QStringLiteral("English");
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Settings"), QStringLiteral("push button")}));
        ASSERT_TRUE(window->waitAndPress({english("generalSettings"), QStringLiteral("push button")}));
        QString language = system;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_NO_FATAL_FAILURE(choose(picker("appearance", system), dark, picker("appearance", dark)));
            ASSERT_NO_FATAL_FAILURE(choose(picker("appearance", dark), system, picker("appearance", system)));
            // In Japanese the button is named by the label the text table gives it there.
            ASSERT_NO_FATAL_FAILURE(choose(picker("language", language), japanese, picker("language", japanese, AppLanguage::ja)));
            ASSERT_NO_FATAL_FAILURE(choose(picker("language", japanese, AppLanguage::ja), inEnglish, picker("language", inEnglish)));
            language = inEnglish;
        }
        ASSERT_EQ(backend.inFlight(), 1) << "the switches came while the answer was on the wire";

        ASSERT_TRUE(window->waitAndPress({QStringLiteral("AI Image Creation"), QStringLiteral("push button")}));
        backend.releaseHeld();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_EQ(backend.paid().size(), 1);
        EXPECT_TRUE(waitForAnswersCommitted()) << outputFiles().join(u' ').toStdString();
        EXPECT_EQ(windowApp->state(), QProcess::Running) << "the window outlived the switches";
    }

    void turnOnNotifications()
    {
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Settings"), QStringLiteral("push button")}));
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Rendering & Output"), QStringLiteral("push button")}));
        const Control notifications{QStringLiteral("Completion notifications"), QStringLiteral("check box")};
        ASSERT_TRUE(window->waitAndPress(notifications));
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            const auto node = AccessibilityDriver::find(nodes, notifications);
            return node && node->checked;
        })) << "the desktop's notification service answers, so the switch turns on\n" << window->dump().toStdString();
    }

    // Waits for the run to end: the primary button is the generate button again and nothing is in flight.
    bool waitForRunEnd(std::chrono::milliseconds timeout = 120s)
    {
        return window->waitFor([&](const QList<AccessibleNode> &nodes) {
            const auto button = AccessibilityDriver::find(nodes, generateButton);
            return button && button->enabled && backend.inFlight() == 0;
        }, timeout);
    }

    void productModelBatch()
    {
        ASSERT_NO_FATAL_FAILURE(turnOnNotifications());
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Product Model Studio"), QStringLiteral("push button")}));
        ASSERT_NO_FATAL_FAILURE(pickSourceFolder(sources));

        const qsizetype paidBefore = backend.paid().size();
        const qsizetype resultsBefore = results().size();
        const int historyBefore = historyRecords();
        backend.setImageDelay(1500ms);
        // Consent was given at the first Create; this page keeps an output folder of its own, so
        // its first Create asks for one, and the answer starts the run.
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Create, 6 images\u2026"), QStringLiteral("push button")}))
            << window->dump().toStdString();
        ASSERT_NO_FATAL_FAILURE(answerFolderDialog(QStringLiteral("Choose Output Folder"), QStringLiteral("Choose Output Folder"), output));
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();

        EXPECT_EQ(backend.paid().size(), paidBefore + 6);
        EXPECT_EQ(backend.peakInFlight(), 3) << "three workers";
        EXPECT_EQ(results().size(), resultsBefore + 6) << outputFiles().join(u' ').toStdString();
        EXPECT_TRUE(results().contains(resultPath(1, 2))) << "the planted name is skipped";
        EXPECT_EQ(readFile(output + u'/' + planted), plantedBytes) << "the planted file is untouched";
        EXPECT_EQ(historyRecords(), historyBefore + 1);
        EXPECT_TRUE(waitUntil([&] {
            const auto account = accountButton();
            return account && account->description == creditsText(backend.credits());
        })) << "credits refreshed after the run: " << window->dump().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !desktop.notifications().isEmpty(); })) << "no end-of-batch notification";
        EXPECT_EQ(desktop.notifications().size(), 1);
    }

    // A hurried user's double click on Create: the second press comes well inside the desktop's
    // double-click interval and must not add the batch again as "Add to queue".
    void doubleClickOnCreate()
    {
        backend.setImageDelay(0ms);
        const qsizetype sentBefore = backend.imageRequests().size();
        const QJsonArray historyBefore = history();
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            const auto button = AccessibilityDriver::find(nodes, generateButton);
            return button && button->enabled;
        })) << window->dump().toStdString();
        ASSERT_TRUE(window->doubleClick(generateButton));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() >= sentBefore + 6; })) << window->dump().toStdString();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted());

        const QStringList sent = backend.imageRequests().mid(sentBefore);
        EXPECT_EQ(sent.size(), 6) << "one batch of six sources";
        EXPECT_TRUE(sentOnceAndPaidOnce(sent));
        ASSERT_TRUE(waitUntil([&] { return history().size() > historyBefore.size(); })) << "the batch's history record";
        const QJsonArray records = history();
        EXPECT_EQ(records.size(), historyBefore.size() + 1);
        for (const QJsonValue &record : records) {
            if (!historyBefore.contains(record)) {
                EXPECT_EQ(record[QStringLiteral("requestedCount")].toInteger(), 6) << "the count of one press";
            }
        }
    }

    // Stop while the batch's first (anchor) request is on the wire, and Create at once. The stopped
    // run's answer is let go right after the new run's first request left, so it lands first, as a
    // slow answer does: it is its job's result, but neither the new run's anchor nor its workers.
    void stopDuringAnchorThenCreate()
    {
        backend.setImageDelay(0ms);
        backend.script({JourneyBackend::Answer::held});
        const qsizetype sentBefore = backend.imageRequests().size();
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() == sentBefore + 1; })) << window->dump().toStdString();
        const QString oldAnchor = backend.imageRequests().at(sentBefore);
        backend.setImageDelay(2500ms);
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Stop"), QStringLiteral("push button")}));
        ASSERT_TRUE(window->waitAndPress(generateButton)) << window->dump().toStdString();
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() == sentBefore + 2; })) << window->dump().toStdString();
        const QString newAnchor = backend.imageRequests().at(sentBefore + 1);
        backend.releaseHeld();

        EXPECT_TRUE(waitForInFlight(3)) << "three requests in flight after the new run's anchor landed";
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted()) << "the stopped run's answer is a file too";
        const QStringList sent = backend.imageRequests().mid(sentBefore);
        EXPECT_TRUE(sentOnceAndPaidOnce(sent));
        // The press sends the stopped batch's unsent jobs along, ahead of the new batch's: every
        // request of the new run after its first sends that request's image as its anchor, never
        // the stopped run's.
        for (const QString &job : sent.mid(2)) {
            EXPECT_EQ(backend.anchorsSentWith(job).join(u' ').toStdString(), newAnchor.toStdString())
                << "the anchor sent with " << job.toStdString() << "; the stopped run's image is " << oldAnchor.toStdString();
        }
    }

    // With three requests on the wire the user quits from the app menu and confirms: the app waits
    // for their answers, commits them and ends by itself. Started again, the queue is restored and
    // finished without buying any of them again.
    void quitWithImagesOnTheWire()
    {
        using Answer = JourneyBackend::Answer;
        backend.setImageDelay(0ms);
        // The batch's anchor comes back; the three requests that follow it are answered only once
        // the app shows that it waits for them.
        backend.script({Answer::image, Answer::held, Answer::held, Answer::held});
        const qsizetype sentBefore = backend.imageRequests().size();
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() == sentBefore + 4 && backend.inFlight() == 3; }))
            << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({english("lumerantMenu"), QStringLiteral("menu item")})) << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({english("quitCommand"), QStringLiteral("menu item")})) << window->dump().toStdString();
        const QString threeImages = english("quitImagesInFlightMessage").replace(QStringLiteral("%d"), QStringLiteral("3"));
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) { return AccessibilityDriver::find(nodes, {threeImages}).has_value(); }))
            << "the confirmation names the images still being made: " << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({english("quitApp"), QStringLiteral("push button")}));
        const QString waiting = english("quitWaitingForImages").replace(QStringLiteral("%d"), QStringLiteral("3"));
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            return AccessibilityDriver::find(nodes, {waiting}) && AccessibilityDriver::find(nodes, {english("quitNow"), QStringLiteral("push button")});
        })) << "the app shows that it waits: " << window->dump().toStdString();

        QProcess &quitting = *windowApp;
        backend.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return quitting.state() == QProcess::NotRunning; })) << "the app ends once the answers are in";
        window.reset();
        EXPECT_EQ(quitting.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quitting.exitCode(), 0);
        EXPECT_EQ(results().size(), backend.paid().size()) << "every paid answer is a file: " << outputFiles().join(u' ').toStdString();

        // Started again on the same profile (signed in again: this build keeps sessions in memory).
        const QStringList paidBefore = backend.paid();
        const qsizetype sentBeforeRestart = backend.imageRequests().size();
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Product Model Studio"), QStringLiteral("push button")}));
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Restore"), QStringLiteral("push button")})) << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() > sentBeforeRestart; })) << window->dump().toStdString();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted());
        const QStringList sentAfter = backend.imageRequests().mid(sentBeforeRestart);
        for (const QString &job : paidBefore)
            EXPECT_FALSE(sentAfter.contains(job)) << job.toStdString() << " was answered before the quit and sent again";
        EXPECT_TRUE(sentOnceAndPaidOnce(backend.imageRequests().mid(sentBefore)));
    }

    // The ledger's word on these jobs: each was sent once and paid once.
    ::testing::AssertionResult sentOnceAndPaidOnce(const QStringList &jobs) const
    {
        const auto ledger = backend.ledger();
        for (const QString &job : jobs) {
            const JourneyBackend::JobLedger entry = ledger.value(job);
            if (entry.sends != 1 || entry.paid != 1)
                return ::testing::AssertionFailure() << job.toStdString() << " sent " << entry.sends << " times, paid " << entry.paid;
        }
        return ::testing::AssertionSuccess();
    }

    // Every paid answer so far is a file; the answers of a run may land a moment after it ends.
    bool waitForAnswersCommitted()
    {
        return waitUntil([&] { return results().size() == backend.paid().size(); }, 30s);
    }

    bool waitForInFlight(int count)
    {
        return waitUntil([&] { return backend.inFlight() == count; }, 60s);
    }

    // The smallest gap between two sends of a job.
    std::chrono::milliseconds shortestGap(const QString &job) const
    {
        const auto times = backend.arrivals(job);
        auto shortest = std::chrono::milliseconds::max();
        for (qsizetype i = 1; i < times.size(); ++i)
            shortest = std::min(shortest, std::chrono::duration_cast<std::chrono::milliseconds>(times.at(i) - times.at(i - 1)));
        return shortest;
    }

    void rateLimitsAndFailures()
    {
        using Answer = JourneyBackend::Answer;
        backend.setImageDelay(0ms);
        // One job is told to wait and then fails on the server before it is answered; another one
        // is rate-limited until its seven sends are used up.
        backend.scriptNextJob({Answer::rateLimited, Answer::serverError});
        backend.scriptNextJob(QList<Answer>(7, Answer::rateLimited));
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();

        const QStringList scripted = backend.scriptedJobs();
        ASSERT_EQ(scripted.size(), 2);
        EXPECT_EQ(backend.arrivals(scripted.at(0)).size(), 3) << "a 429 and a 500 are retried";
        EXPECT_GE(shortestGap(scripted.at(0)), 1000ms) << "the wait the 429 named is kept";
        EXPECT_EQ(backend.arrivals(scripted.at(1)).size(), 7) << "seven sends, then the job fails";
        EXPECT_GE(shortestGap(scripted.at(1)), 1000ms);
        // The failure window's own button, named for one failed image.
        const Control retry{QStringLiteral("Regenerate this image"), QStringLiteral("push button")};
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) { return AccessibilityDriver::find(nodes, retry).has_value(); }))
            << "the failure window: " << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted());

        // The failure window's retry sends the failed job again, and only it.
        const qsizetype sentBefore = backend.imageRequests().size();
        ASSERT_TRUE(window->waitAndPress(retry));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() > sentBefore; })) << window->dump().toStdString();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_EQ(backend.imageRequests().mid(sentBefore), QStringList{scripted.at(1)});
        EXPECT_TRUE(backend.paid().contains(scripted.at(1)));
        EXPECT_TRUE(waitForAnswersCommitted());
    }

    // What a screen reader reads of a dialog: the names, descriptions and texts of its nodes, in
    // the tree's order, from the dialog to the control `last` (the dialog's last control).
    static QStringList readIn(const QList<AccessibleNode> &nodes, const QString &dialog, const Control &last)
    {
        QStringList read;
        bool inDialog = false;
        for (const AccessibleNode &node : nodes) {
            inDialog = inDialog || (node.role == QLatin1String("dialog") && node.name == dialog);
            if (!inDialog)
                continue;
            for (const QString &text : {node.name, node.description, node.text}) {
                if (!text.trimmed().isEmpty() && (read.isEmpty() || read.constLast() != text))
                    read.append(text);
            }
            if (last.matches(node))
                break;
        }
        return read;
    }

    // The failure window by keyboard: Return on "Generate again" starts a batch one of whose
    // images fails, and the window that opens (on Copy while the batch runs on) reads its summary,
    // then the failed image's number and reason; once the batch is over, Tab reaches Retry and
    // Return there sends that image again.
    void failureWindowByKeyboard()
    {
        using Answer = JourneyBackend::Answer;
        backend.setImageDelay(0ms);
        backend.scriptNextJob(QList<Answer>(7, Answer::rateLimited));
        ASSERT_TRUE(window->activate());
        if (!hasFocus(window->nodes(), generateButton)) {
            ASSERT_TRUE(keyTo(QStringLiteral("Tab"), generateButton, 60)) << window->dump().toStdString();
        }
        ASSERT_TRUE(window->pressKey(QStringLiteral("Return")));
        const Control copy{english("copyError"), QStringLiteral("push button")};
        const Control retry{english("retryThis"), QStringLiteral("push button")};
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) { return hasFocus(nodes, copy) || hasFocus(nodes, retry); }))
            << "the failure window takes the keys: " << window->dump().toStdString();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        const QStringList scripted = backend.scriptedJobs();
        ASSERT_EQ(backend.arrivals(scripted.constLast()).size(), 7);

        const QStringList read = readIn(window->nodes(), english("failureReason"), retry);
        const QString summary = english("failureWindowSingle").replace(QStringLiteral("%d"), QStringLiteral("1"));
        static const QRegularExpression entry(QStringLiteral("^#\\d+: (.+)$"), QRegularExpression::DotMatchesEverythingOption);
        const qsizetype summaryAt = read.indexOf(summary);
        const auto entryAt = std::find_if(read.cbegin(), read.cend(), [](const QString &text) { return entry.match(text).hasMatch(); });
        ASSERT_GE(summaryAt, 0) << read.join(u'|').toStdString();
        ASSERT_NE(entryAt, read.cend()) << read.join(u'|').toStdString();
        EXPECT_LT(summaryAt, entryAt - read.cbegin()) << "the summary is read before the failure";
        EXPECT_EQ(entry.match(*entryAt).captured(1), AppError::api(429, QString(), QString()).localizedDescription(AppLanguage::en));
        EXPECT_LT(entryAt - read.cbegin(), read.indexOf(retry.name)) << "the failure is read before the buttons";

        const qsizetype sentBefore = backend.imageRequests().size();
        ASSERT_TRUE(hasFocus(window->nodes(), retry) || keyTo(QStringLiteral("Tab"), retry, 5)) << window->dump().toStdString();
        ASSERT_TRUE(window->pressKey(QStringLiteral("Return")));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() > sentBefore; })) << window->dump().toStdString();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_EQ(backend.imageRequests().mid(sentBefore), QStringList{scripted.constLast()});
        EXPECT_TRUE(waitForAnswersCommitted());
    }

    // Every result's bytes, by path.
    QHash<QString, QByteArray> resultBytes() const
    {
        QHash<QString, QByteArray> bytes;
        for (const QString &path : results())
            bytes.insert(path, readFile(output + u'/' + path));
        return bytes;
    }

    void killAndRestore()
    {
        using Answer = JourneyBackend::Answer;
        backend.setImageDelay(0ms);
        // Three answers come and are committed; three more are on the wire when the app is killed.
        backend.script({Answer::image, Answer::image, Answer::image, Answer::held, Answer::held, Answer::held});
        const qsizetype paidBefore = backend.paid().size();
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitUntil([&] { return backend.paid().size() == paidBefore + 3 && backend.inFlight() == 3; }));
        ASSERT_TRUE(waitForAnswersCommitted());
        const QHash<QString, QByteArray> before = resultBytes();
        const QStringList onTheWire = backend.imageRequests().mid(backend.imageRequests().size() - 3);
        window.reset();
        QProcess &killed = *windowApp;
        killed.kill();
        ASSERT_TRUE(killed.waitForFinished(10000));
        backend.dropHeld();

        // Started again: the session lived in this build's memory only, so the user signs in again.
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Product Model Studio"), QStringLiteral("push button")}));
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Restore"), QStringLiteral("push button")})) << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitUntil([&] { return backend.inFlight() > 0 || backend.paid().contains(onTheWire.constLast()); }));
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted());

        for (const QString &job : onTheWire)
            EXPECT_TRUE(backend.paid().contains(job)) << "the jobs on the wire at the kill are sent again";
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(readFile(output + u'/' + it.key()), it.value()) << it.key().toStdString() << " was overwritten";
    }

    void stopPauseAndRevoked()
    {
        backend.setImageDelay(4000ms);

        // Stop while three requests are on the wire: their answers still come, are paid, and are kept.
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitForInFlight(3)) << "three requests in flight";
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Stop"), QStringLiteral("push button")}));
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted()) << "paid " << backend.paid().size() << ", files " << results().join(u' ').toStdString();

        // Start again: what Stop left is sent, nothing already answered.
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitForInFlight(3));
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted()) << "paid " << backend.paid().size() << ", files " << results().size();

        // Pause sends nothing new until Resume.
        ASSERT_TRUE(window->waitAndPress(generateButton));
        ASSERT_TRUE(waitForInFlight(3));
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Pause"), QStringLiteral("push button")}));
        ASSERT_TRUE(waitForInFlight(0));
        const qsizetype sentWhenPaused = backend.imageRequests().size();
        // A window of real time, longer than one answer takes: a paused queue would have sent by then.
        EXPECT_FALSE(waitUntil([&] { return backend.imageRequests().size() > sentWhenPaused; }, 6s)) << "sent while paused";
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Resume"), QStringLiteral("push button")}));
        ASSERT_TRUE(waitUntil([&] { return backend.imageRequests().size() > sentWhenPaused; }, 30s)) << "Resume sends again";
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_TRUE(waitForAnswersCommitted());

        // The backend revokes the session: the user is signed out here too and the keyring keeps nothing.
        backend.setImageDelay(0ms);
        backend.script({JourneyBackend::Answer::revoked});
        ASSERT_TRUE(window->waitAndPress(generateButton));
        EXPECT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            return AccessibilityDriver::find(nodes, {QStringLiteral("Sign In"), QStringLiteral("push button")}).has_value();
        }, 60s)) << "signed out: " << window->dump().toStdString();
        EXPECT_EQ(desktop.keyringItems(sessionSchema), QString());
        ASSERT_TRUE(waitUntil([&] { return backend.inFlight() == 0; }));
        EXPECT_TRUE(waitForAnswersCommitted());
    }

    // The control that has the keyboard's focus: the last focused node, after the sheet and the
    // scopes that hold it; with its place in the tree, which tells two controls of one name apart.
    static std::optional<std::pair<qsizetype, AccessibleNode>> focusedControl(const QList<AccessibleNode> &nodes)
    {
        for (qsizetype index = nodes.size() - 1; index >= 0; --index) {
            if (nodes.at(index).focused)
                return std::pair{index, nodes.at(index)};
        }
        return std::nullopt;
    }

    static bool hasFocus(const QList<AccessibleNode> &nodes, const Control &control)
    {
        const auto focused = focusedControl(nodes);
        return focused && control.matches(focused->second);
    }

    // Presses `key` until `control` has the keyboard's focus, waiting after each press for the
    // focus to move on; false when it has not come after `presses` presses. A control scrolled out
    // of sight is not in the tree: from one such to the next the focus is seen to move nowhere, and
    // a short wait has to do.
    bool keyTo(const QString &key, const Control &control, int presses = 30)
    {
        auto focused = focusedControl(window->nodes());
        for (int press = 0; press < presses; ++press) {
            if (!window->pressKey(key))
                return false;
            const auto before = focused;
            window->waitFor([&](const QList<AccessibleNode> &nodes) {
                focused = focusedControl(nodes);
                if (!before || !focused)
                    return before.has_value() != focused.has_value();
                return focused->first != before->first || focused->second.name != before->second.name;
            }, before ? 5s : 1500ms);
            if (focused && control.matches(focused->second))
                return true;
        }
        return false;
    }

    // Presses `key` once and waits until the tree shows what it did.
    bool keyUntil(const QString &key, const std::function<bool(const QList<AccessibleNode> &)> &done)
    {
        return window->pressKey(key) && window->waitFor(done);
    }

    // The preview sheet's counters, "n of N" each: the task's, then the result's.
    static QStringList counters(const QList<AccessibleNode> &nodes)
    {
        static const QRegularExpression counter(QStringLiteral("^\\d+ of \\d+$"));
        QStringList texts;
        for (const AccessibleNode &node : nodes) {
            if (node.role == QLatin1String("label") && counter.match(node.name).hasMatch())
                texts.append(node.name);
        }
        return texts;
    }

    // The keyboard alone, after the product-model batch: a workflow chosen from the sidebar, a
    // ratio from its menu, the batch started, paused and resumed, the queue's gallery and a
    // task's preview opened, stepped through with the arrows and closed with Escape.
    void keyboardOnly()
    {
        ASSERT_TRUE(window->activate());
        const Control promptRow{english("workflow_promptOnly"), QStringLiteral("push button")};
        const Control productRow{english("workflow_productModel"), QStringLiteral("push button")};
        const auto onPage = [&](const QString &title) {
            return [title](const QList<AccessibleNode> &nodes) { return AccessibilityDriver::find(nodes, {title, QStringLiteral("filler")}).has_value(); };
        };
        // The focus is still on the button the last click pressed, Create.
        ASSERT_TRUE(keyTo(QStringLiteral("Shift+Tab"), promptRow, 60)) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), onPage(promptRow.name))) << window->dump().toStdString();
        // The page that comes takes the focus; the sidebar is back the way it came.
        ASSERT_TRUE(keyTo(QStringLiteral("Shift+Tab"), productRow)) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("space"), onPage(productRow.name))) << window->dump().toStdString();

        // The ratio menu: Space opens it on the checked entry, ↓ takes the next, Return chooses it.
        ASSERT_TRUE(keyTo(QStringLiteral("Shift+Tab"), picker("ratio", QStringLiteral("1:1\u2026"))))
            << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("space"), [](const QList<AccessibleNode> &nodes) {
            const auto focused = focusedControl(nodes);
            return focused && focused->second.role == QLatin1String("menu item") && focused->second.name.startsWith(QLatin1String("1:1"));
        })) << window->dump().toStdString();
        QString next;
        ASSERT_TRUE(keyUntil(QStringLiteral("Down"), [&](const QList<AccessibleNode> &nodes) {
            const auto focused = focusedControl(nodes);
            next = focused && focused->second.role == QLatin1String("menu item") ? focused->second.name : QString();
            return !next.isEmpty() && !next.startsWith(QLatin1String("1:1"));
        })) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), [&](const QList<AccessibleNode> &nodes) {
            return hasFocus(nodes, picker("ratio", next))
                && !AccessibilityDriver::find(nodes, {next, QStringLiteral("menu item")});
        })) << "the menu closed and the button shows " << next.toStdString() << ": " << window->dump().toStdString();

        // The batch, started, paused and resumed from its buttons.
        const Control pause{english("pause"), QStringLiteral("push button")};
        const Control resume{english("resume"), QStringLiteral("push button")};
        const auto enabled = [](const QList<AccessibleNode> &nodes, const Control &control) {
            const auto node = AccessibilityDriver::find(nodes, control);
            return node && node->enabled;
        };
        // Answers slow enough that the keys reach Pause while the first three are on the wire.
        backend.setImageDelay(4000ms);
        const qsizetype paidBefore = backend.paid().size();
        ASSERT_TRUE(keyTo(QStringLiteral("Tab"), generateButton)) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), [&](const QList<AccessibleNode> &nodes) { return enabled(nodes, pause); }))
            << window->dump().toStdString();
        ASSERT_TRUE(keyTo(QStringLiteral("Tab"), pause, 3)) << window->dump().toStdString();
        // Pause, once pressed, hands the keys on to Resume.
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), [&](const QList<AccessibleNode> &nodes) {
            return enabled(nodes, resume) && !enabled(nodes, pause) && hasFocus(nodes, resume);
        })) << window->dump().toStdString();
        ASSERT_TRUE(waitForInFlight(0));
        const qsizetype sentWhenPaused = backend.imageRequests().size();
        ASSERT_LT(backend.paid().size(), paidBefore + 6) << "paused before the batch was done";
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), [&](const QList<AccessibleNode> &nodes) {
            return enabled(nodes, pause) && backend.imageRequests().size() > sentWhenPaused;
        })) << window->dump().toStdString();
        ASSERT_TRUE(waitForRunEnd()) << window->dump().toStdString();
        EXPECT_EQ(backend.paid().size(), paidBefore + 6);
        EXPECT_TRUE(waitForAnswersCommitted());

        // The queue's gallery, then the first task's preview over it.
        const Control gallery{english("expandQueueGallery"), QStringLiteral("push button")};
        const Control firstCard{QStringLiteral("product-1.png, \u2026"), QStringLiteral("push button")};
        ASSERT_TRUE(keyTo(QStringLiteral("Tab"), gallery)) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), [&](const QList<AccessibleNode> &nodes) { return AccessibilityDriver::find(nodes, firstCard).has_value(); }))
            << window->dump().toStdString();
        ASSERT_TRUE(keyTo(QStringLiteral("Tab"), firstCard, 6)) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("Return"), [](const QList<AccessibleNode> &nodes) { return counters(nodes).size() == 2; }))
            << window->dump().toStdString();
        EXPECT_EQ(counters(window->nodes()).value(0), QStringLiteral("1 of 6"));
        // ↓ steps to the next task, → to the task's next result.
        ASSERT_TRUE(keyUntil(QStringLiteral("Down"), [](const QList<AccessibleNode> &nodes) { return counters(nodes).value(0) == QLatin1String("2 of 6"); }))
            << window->dump().toStdString();
        const QString result = counters(window->nodes()).value(1);
        ASSERT_TRUE(keyUntil(QStringLiteral("Right"), [&](const QList<AccessibleNode> &nodes) {
            const QStringList now = counters(nodes);
            return now.size() == 2 && now.at(1) != result;
        })) << result.toStdString() << ": " << window->dump().toStdString();

        // Escape closes the preview, then the gallery, and the focus is back where it was.
        ASSERT_TRUE(keyUntil(QStringLiteral("Escape"), [&](const QList<AccessibleNode> &nodes) {
            return counters(nodes).isEmpty() && AccessibilityDriver::find(nodes, firstCard).has_value();
        })) << window->dump().toStdString();
        ASSERT_TRUE(keyUntil(QStringLiteral("Escape"), [&](const QList<AccessibleNode> &nodes) {
            return !AccessibilityDriver::find(nodes, firstCard) && hasFocus(nodes, gallery);
        })) << window->dump().toStdString();
    }

    void everyPaidAnswerIsOneFile()
    {
        EXPECT_EQ(results().size(), backend.paid().size()) << outputFiles().join(u' ').toStdString();
        EXPECT_EQ(backend.resentAfterPaid(), QStringList()) << "jobs sent again while their answer existed";
        // No job was paid twice. The answers on the wire at the kill in step e are dropped unpaid
        // (never delivered), so their jobs' second sends are their only paid ones.
        const auto ledger = backend.ledger();
        for (auto it = ledger.cbegin(); it != ledger.cend(); ++it)
            EXPECT_LE(it->paid, 1) << it.key().toStdString() << " was paid " << it->paid << " times";
    }

    // "product-<n>/product-<n>_GENERAL_AI_<number>.jpg" under the output folder.
    static QString resultPath(int source, int number)
    {
        return QStringLiteral("AI_OUTPUT/GENERAL/product-%1/product-%1_GENERAL_AI_%2.jpg").arg(source).arg(number, 2, 10, QLatin1Char('0'));
    }

    QJsonArray history() const
    {
        QFile file(desktop.dataFolder() + QStringLiteral("/history.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    int historyRecords() const { return static_cast<int>(history().size()); }

    // Two images and a folder chosen together in one source panel, by mouse: a click, two clicks
    // with Ctrl held, Open. The face-swap queue, untouched so far, then holds all three images.
    // It comes before step c, whose last press (Create) is where step k starts from.
    void imagesAndAFolderInOnePanel()
    {
        const QString picks = desktop.home() + QStringLiteral("/Picks");
        for (const char *name : {"portrait-1.png", "portrait-2.png", "more/portrait-3.png"}) {
            QDir().mkpath(QFileInfo(picks + u'/' + QLatin1String(name)).path());
            ASSERT_TRUE(writeFile(picks + u'/' + QLatin1String(name), encodedImage(QSize(128, 128))));
        }
        ASSERT_TRUE(window->activate());
        ASSERT_TRUE(window->waitAndPress({english("workflow_faceSwap"), QStringLiteral("push button")})) << window->dump().toStdString();
        ASSERT_TRUE(window->waitAndPress({sourcePanel, QStringLiteral("push button")})) << window->dump().toStdString();

        // The panel opens where the last source was chosen, the home folder.
        // A row of the panel's folder view, a list or a table as the panel was last left.
        const auto item = [](const char *name) { return Control{QLatin1String(name), QString(), sourcePanel}; };
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) { return AccessibilityDriver::find(nodes, item("Picks")).has_value(); }))
            << window->dump().toStdString();
        ASSERT_TRUE(window->doubleClick(item("Picks")));
        ASSERT_TRUE(window->waitAndPress(item("portrait-1.png"))) << window->dump().toStdString();
        ASSERT_TRUE(window->press(item("portrait-2.png"), QStringLiteral("Control")));
        ASSERT_TRUE(window->press(item("more"), QStringLiteral("Control")));
        ASSERT_TRUE(window->waitAndPress({QStringLiteral("Open"), QStringLiteral("push button"), sourcePanel}));
        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            return !AccessibilityDriver::find(nodes, {sourcePanel, QStringLiteral("dialog")});
        })) << window->dump().toStdString();

        ASSERT_TRUE(window->waitFor([&](const QList<AccessibleNode> &nodes) {
            return AccessibilityDriver::find(nodes, {QStringLiteral("Create, 3 images\u2026"), QStringLiteral("push button")}).has_value();
        })) << window->dump().toStdString();
    }

    void step(const char *name, const std::function<void()> &body)
    {
        QElapsedTimer timer;
        timer.start();
        SCOPED_TRACE(name);
        body();
        std::printf("journey step %-40s %6.1f s\n", name, static_cast<double>(timer.elapsed()) / 1000.0);
        std::fflush(stdout);
    }

    JourneyBackend backend;
    IdentityEmulator emulator;
    JourneyDesktop desktop{isolatedRoot() + QStringLiteral("/journey")};
    QString sources = isolatedRoot() + QStringLiteral("/journey/home/Sources");
    QString output = isolatedRoot() + QStringLiteral("/journey/home/Results");
    std::vector<std::unique_ptr<QProcess>> apps;
    std::unique_ptr<AccessibilityDriver> window;
    // The copy whose window the driver reads.
    QProcess *windowApp = nullptr;
    const QString planted = resultPath(1, 1);
    static inline const QString sessionSchema = QStringLiteral("com.talverin.lumerant.AuthenticationSession");
    const QByteArray plantedBytes = encodedImage(QSize(64, 64), "jpeg");
};

} // namespace

TEST_F(Journey, TheUsersJourney)
{
    QElapsedTimer whole;
    whole.start();
    step("0. Create on screen at the smallest window", [&] { createOnScreenAtTheSmallestWindow(); });
    ASSERT_FALSE(HasFatalFailure());
    step("a. first Create: sign-in, consent, folder", [&] { firstCreate(); });
    ASSERT_FALSE(HasFatalFailure());
    step("b. look and language switched mid-run", [&] { switchLookAndLanguageMidRun(); });
    ASSERT_FALSE(HasFatalFailure());
    step("h. two images and a folder from one panel", [&] { imagesAndAFolderInOnePanel(); });
    ASSERT_FALSE(HasFatalFailure());
    step("c. product-model batch of 6 at concurrency 3", [&] { productModelBatch(); });
    ASSERT_FALSE(HasFatalFailure());
    step("k. the keyboard alone: workflow to preview", [&] { keyboardOnly(); });
    ASSERT_FALSE(HasFatalFailure());
    step("c1. double click on Create makes one batch", [&] { doubleClickOnCreate(); });
    ASSERT_FALSE(HasFatalFailure());
    step("c2. stop during the anchor, create at once", [&] { stopDuringAnchorThenCreate(); });
    ASSERT_FALSE(HasFatalFailure());
    step("c3. quit with 3 on the wire waits, restart", [&] { quitWithImagesOnTheWire(); });
    ASSERT_FALSE(HasFatalFailure());
    step("d. 429 and 500 answers, failure window, retry failed", [&] { rateLimitsAndFailures(); });
    ASSERT_FALSE(HasFatalFailure());
    step("d1. the failure window by keyboard and reader", [&] { failureWindowByKeyboard(); });
    ASSERT_FALSE(HasFatalFailure());
    step("e. kill -9 mid-batch, start again, restore", [&] { killAndRestore(); });
    ASSERT_FALSE(HasFatalFailure());
    step("f. stop in flight, start, pause, resume, revoked", [&] { stopPauseAndRevoked(); });
    ASSERT_FALSE(HasFatalFailure());
    step("g. every paid answer is one file", [&] { everyPaidAnswerIsOneFile(); });
    std::printf("journey total %.1f s\n", static_cast<double>(whole.elapsed()) / 1000.0);
}

} // namespace lumerant::test
