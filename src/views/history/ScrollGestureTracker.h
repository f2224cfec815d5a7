#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include "base/Clock.h"

namespace lumerant {

// Turns what the records list reports of the user's scrolling into at most one downwardGesture()
// per gesture. A drag or flick is one gesture from movementStarted() to movementEnded(); a run of
// wheel steps is one gesture until the wheel pauses for `wheelBurstPause`. A step counts as
// downward when the content moves down by more than one point since the previous report; an
// overshoot past the end of the list counts like any other movement, and a wheel step counts by
// its own distance, so a list that is already at its end still loads on a downward wheel.
class ScrollGestureTracker final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history page")

public:
    // Longer than the gap between the steps of one wheel turn or trackpad swipe, shorter than a
    // deliberate second turn.
    static constexpr std::chrono::milliseconds wheelBurstPause{300};

    explicit ScrollGestureTracker(Clock &clock, QObject *parent = nullptr);

    // Content offsets grow downwards.
    Q_INVOKABLE void movementStarted(double contentOffset);
    Q_INVOKABLE void moved(double contentOffset);
    Q_INVOKABLE void movementEnded();
    // One wheel step; positive values scroll the content down, in points.
    Q_INVOKABLE void wheel(double downward);
    // A wheel event's deltas as Qt gives them: a trackpad's pixels when it has them, else the
    // wheel's eighths of a degree (one notch, 15 degrees, reads as 15 points).
    Q_INVOKABLE void wheelEvent(QPointF pixelDelta, QPointF angleDelta);
    static double downwardDistance(QPointF pixelDelta, QPointF angleDelta);

Q_SIGNALS:
    void downwardGesture();

private:
    void step(double downward, bool &handled);

    Clock &m_clock;
    bool m_moving = false;
    double m_lastOffset = 0;
    bool m_handledMovement = false;
    std::optional<Clock::TimePoint> m_lastWheel;
    bool m_handledWheelBurst = false;
};

} // namespace lumerant
