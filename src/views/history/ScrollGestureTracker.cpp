/*
 * Reduces scroll reports to at most one downwardGesture per gesture, using two handled flags. The
 * drag flag is reset by movementStarted and movementEnded. The wheel flag is reset when the
 * injected clock shows a pause of at least wheelBurstPause since the previous wheel step.
 */
#include "views/history/ScrollGestureTracker.h"

namespace lumerant {

namespace {

// A step of one point or less is jitter, not a scroll.
constexpr double smallestStep = 1.0;

} // namespace

ScrollGestureTracker::ScrollGestureTracker(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void ScrollGestureTracker::movementStarted(double contentOffset)
{
    m_moving = true;
    m_handledMovement = false;
    m_lastOffset = contentOffset;
}

void ScrollGestureTracker::moved(double contentOffset)
{
    // Reports outside a started movement have no offset to compare with and are ignored.
    if (!m_moving)
        return;
    step(contentOffset - m_lastOffset, m_handledMovement);
    m_lastOffset = contentOffset;
}

void ScrollGestureTracker::movementEnded()
{
    m_moving = false;
    m_handledMovement = false;
}

double ScrollGestureTracker::downwardDistance(QPointF pixelDelta, QPointF angleDelta)
{
    // Qt's deltas are positive for scrolling up, so both are negated: an angle delta of -120
    // eighths gives 15.
    return pixelDelta.y() != 0 ? -pixelDelta.y() : -angleDelta.y() / 8;
}

void ScrollGestureTracker::wheelEvent(QPointF pixelDelta, QPointF angleDelta)
{
    wheel(downwardDistance(pixelDelta, angleDelta));
}

void ScrollGestureTracker::wheel(double downward)
{
    const Clock::TimePoint now = m_clock.monotonicNow();
    // A gap of exactly the pause already starts a new burst.
    if (!m_lastWheel || now - *m_lastWheel >= wheelBurstPause)
        m_handledWheelBurst = false;
    m_lastWheel = now;
    step(downward, m_handledWheelBurst);
}

void ScrollGestureTracker::step(double downward, bool &handled)
{
    // Once the flag is set, later steps of the same gesture emit nothing, whatever their
    // direction.
    if (downward > smallestStep && !handled) {
        handled = true;
        Q_EMIT downwardGesture();
    }
}

} // namespace lumerant
