#pragma once

#include <algorithm>

#include <time.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace lumerant::bench {

// Two views of how long the GUI thread could not react, both taken between ticks of a 1 ms timer.
// The timer gap is what a user would feel, but it includes the machine's scheduling noise (see the
// idle baseline). The busy time is the thread's own CPU time between two ticks: the longest stretch
// of GUI-thread work, which is the part our code is answerable for.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        reset();
        m_cpuAtStart = m_cpuAtTick;
        m_timer.start();
    }
    double largestGapMs() const { return m_largestGapMs; }
    double largestBusyMs() const { return m_largestBusyMs; }
    // All GUI-thread CPU time since the meter started: no single stall can be longer.
    double totalBusyMs() const { return threadCpuMs() - m_cpuAtStart; }
    void reset()
    {
        m_largestGapMs = 0;
        m_largestBusyMs = 0;
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
    }

private:
    static double threadCpuMs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    void tick()
    {
        const double cpu = threadCpuMs();
        m_largestGapMs = std::max(m_largestGapMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
        m_largestBusyMs = std::max(m_largestBusyMs, cpu - m_cpuAtTick);
        m_sinceTick.restart();
        m_cpuAtTick = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_cpuAtStart = 0;
    double m_cpuAtTick = 0;
    double m_largestGapMs = 0;
    double m_largestBusyMs = 0;
};

} // namespace lumerant::bench
