#pragma once

#include <chrono>

#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include "base/CancelToken.h"

namespace lumerant {

class Clock;

// Whether a dialog takes pointer and key input. A presented dialog does, except in the first moment
// of one the user did not ask for (`unasked`): a click or a key already on its way to the page (a
// press of Restore as the dialog comes up) reaches the page instead of being swallowed by the
// dialog or pressing one of its buttons. Browsers hold their permission prompts the same way. The
// moment is `duration` on the clock, counted afresh each time the dialog is presented.
//
// The clock is the QML engine's store "Clock" (a ClockStore) where there is one, as in tests that
// run in virtual time, and the system's otherwise.
class InputGrace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool presented READ presented WRITE setPresented NOTIFY presentedChanged)
    Q_PROPERTY(bool unasked READ unasked WRITE setUnasked NOTIFY unaskedChanged)
    Q_PROPERTY(bool takesInput READ takesInput NOTIFY takesInputChanged)

public:
    static constexpr std::chrono::milliseconds duration{500};

    using QObject::QObject;
    ~InputGrace() override;

    bool presented() const { return m_presented; }
    void setPresented(bool presented);
    bool unasked() const { return m_unasked; }
    void setUnasked(bool unasked);
    bool takesInput() const { return m_presented && (!m_unasked || m_over); }

Q_SIGNALS:
    void presentedChanged();
    void unaskedChanged();
    void takesInputChanged();

private:
    template<typename Change>
    void change(Change &&apply);
    void restart();
    Clock &clock() const;
    static QCoro::Task<> endAfter(QPointer<InputGrace> grace, Clock &clock, CancelToken wait);

    bool m_presented = false;
    bool m_unasked = false;
    bool m_over = false;
    CancelToken m_wait;
};

} // namespace lumerant
