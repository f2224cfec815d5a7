#pragma once

#include <chrono>

#include <QObject>
#include <QString>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/Clock.h"
#include "base/PropertyChangeNotifier.h"
#include "service/LumerantServiceClient.h"

namespace lumerant {

class ApplicationEvents;
class Localizer;
class PendingWrites;

// Every way out of the application ends here. A quit asked for by the user (closing the window,
// Ctrl+Q, the menu) first shows the confirmation, and only its quit button goes on; a termination
// request from the system (SIGTERM, the end of the desktop session) goes on at once. Going on
// means: announce willTerminate so that owners of unsaved state start their writes (and the
// engines send nothing new), wait for the images still being made, then for all pending writes
// (at most `writeLimit`), then tell the application it may exit.
//
// The images on the wire are paid for whether or not the app is there to take them: a confirmed
// quit waits for them as long as a request may take, showing that it waits and offering to quit
// at once; a termination request waits a few seconds only.
//
// QML reads it as the singleton `QuitController` of `import Lumerant.App`.
class QuitController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool confirmationVisible READ isConfirmationVisible NOTIFY confirmationVisibleChanged)
    Q_PROPERTY(bool mayClose READ mayClose NOTIFY readyToExit)
    // The confirmation's word on the images still being made; empty while none is.
    Q_PROPERTY(QString imagesMessage READ imagesMessage NOTIFY imagesMessageChanged)
    // A quit under way waits for the images still being made.
    Q_PROPERTY(bool waitingForImages READ isWaitingForImages NOTIFY waitingForImagesChanged)
    Q_PROPERTY(QString waitingMessage READ waitingMessage NOTIFY waitingMessageChanged)
    Q_PROPERTY(QString waitingDetail READ waitingDetail NOTIFY waitingDetailChanged)

public:
    static constexpr std::chrono::seconds writeLimit{5};
    // A confirmed quit waits for the answers as long as an image request may last.
    static constexpr std::chrono::seconds answerLimit = LumerantServiceClient::imageRequestTimeout;
    // The system asked to end: it may not wait long.
    static constexpr std::chrono::seconds terminationAnswerLimit{5};

    // `answers` holds the image requests on the wire until their answers are committed.
    QuitController(ApplicationEvents &events, PendingWrites &writes, PendingWrites &answers, Localizer &localizer, Clock &clock,
                   QObject *parent = nullptr);

    bool isConfirmationVisible() const { return m_confirmationVisible; }
    // The window may close: the writes are done and the application is exiting.
    bool mayClose() const { return m_finished; }
    bool isQuitting() const { return m_quitting; }
    QString imagesMessage() const;
    bool isWaitingForImages() const { return m_waitingForImages; }
    QString waitingMessage() const;
    // What quitting at once costs, for as many images as are still being made.
    QString waitingDetail() const;

    // The user asked to quit: show the confirmation (once).
    Q_INVOKABLE void requestQuit();
    // The confirmation's answer; only `quit` true goes on.
    Q_INVOKABLE void answer(bool quit);
    // While a quit waits for the images: quit without them.
    Q_INVOKABLE void quitNow();
    // The system asked to end: no confirmation, and no long wait (also when a quit already waits).
    void terminate();
    // For the last moments (the desktop session saving, the event loop already ending): the same
    // announcement and waits as a termination, run in a nested event loop. Does nothing once the
    // writes are done.
    void finishBlocking();

Q_SIGNALS:
    void confirmationVisibleChanged();
    // The writes are done (or the limit passed): exit now.
    void readyToExit();
    void imagesMessageChanged();
    void waitingForImagesChanged();
    void waitingMessageChanged();
    void waitingDetailChanged();

private:
    void begin(Clock::Duration answerLimit);
    QCoro::Task<> shutDown(Clock::Duration answerLimit);
    QCoro::Task<> settle(Clock::Duration answerLimit);
    void setConfirmationVisible(bool visible);
    void setWaitingForImages(bool waiting);
    void announce();

    ApplicationEvents &m_events;
    PendingWrites &m_writes;
    PendingWrites &m_answers;
    Localizer &m_localizer;
    Clock &m_clock;
    // Ends the wait for the images.
    CancelToken m_stopWaiting = CancelToken::create();
    bool m_confirmationVisible = false;
    bool m_waitingForImages = false;
    bool m_announced = false;
    bool m_quitting = false;
    bool m_finished = false;
    PropertyChangeNotifier m_notifier{*this, {"confirmationVisibleChanged", "readyToExit", "waitingForImagesChanged"}};
};

} // namespace lumerant
