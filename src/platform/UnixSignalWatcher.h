#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumerant {

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread. The handler only writes one byte
// into a socket pair (the classic self-pipe), since almost nothing is safe inside a signal
// handler; the notifier reads it on the event loop. One watcher per process.
class UnixSignalWatcher final : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(QObject *parent = nullptr);
    ~UnixSignalWatcher() override;
    UnixSignalWatcher(const UnixSignalWatcher &) = delete;
    UnixSignalWatcher &operator=(const UnixSignalWatcher &) = delete;

    // False when the socket pair or the handlers could not be installed.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace lumerant
