#pragma once

#include <QObject>

namespace lumerant {

class Clock;

// A clock handed to QML through the engine's stores (QmlStores), for what QML times itself.
class ClockStore : public QObject
{
    Q_OBJECT

public:
    explicit ClockStore(Clock &clock, QObject *parent = nullptr)
        : QObject(parent)
        , m_clock(clock)
    {
    }

    Clock &clock() const { return m_clock; }

private:
    Clock &m_clock;
};

} // namespace lumerant
