#pragma once

#include <chrono>

#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include "base/CancelToken.h"

namespace lumerant {

class Clock;

// The first moment of a dialog the user did not ask for, during which it takes no input: a click
// or a key already on its way to the page (a press of Restore as the dialog comes up) reaches the
// page instead of being swallowed by the dialog or pressing one of its buttons. Browsers hold their
// permission prompts the same way. `over` turns true once `running` has been true for `duration`
// on the clock, and is false whenever `running` is false: what takes input while it is over
// never takes any before, whatever order bindings are evaluated in.
//
// The clock is the QML engine's store "Clock" (a ClockStore) where there is one, as in tests that
// run in virtual time, and the system's otherwise.
class InputGrace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool over READ over NOTIFY overChanged)

public:
    static constexpr std::chrono::milliseconds duration{500};

    using QObject::QObject;
    ~InputGrace() override;

    bool running() const { return m_running; }
    void setRunning(bool running);
    bool over() const { return m_over; }

Q_SIGNALS:
    void runningChanged();
    void overChanged();

private:
    void setOver(bool over);
    Clock &clock() const;
    static QCoro::Task<> endAfter(QPointer<InputGrace> grace, Clock &clock, CancelToken wait);

    bool m_running = false;
    bool m_over = false;
    CancelToken m_wait;
};

} // namespace lumerant
