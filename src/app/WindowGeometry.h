#pragma once

#include <optional>

#include <QRect>
#include <QSize>
#include <QString>

namespace lumerant {

class Preferences;

// The main window's size rules and its remembered frame.
class WindowGeometry
{
public:
    static constexpr QSize minimumContentSize{980, 680};
    static constexpr QSize idealContentSize{1180, 763};
    static inline const QString frameKey = QStringLiteral("mainWindowFrame");
    static inline const QString maximizedKey = QStringLiteral("mainWindowMaximized");

    // A remembered content area smaller than the minimum in either direction, or none, gives the
    // ideal size; exactly the minimum is kept.
    static QSize restoredContentSize(std::optional<QSize> remembered);

    // "x y width height"; absent for anything else.
    static std::optional<QRect> decodeFrame(const QString &text);
    static QString encodeFrame(const QRect &frame);

    static std::optional<QRect> rememberedFrame(const Preferences &preferences);
    static void rememberFrame(Preferences &preferences, const QRect &frame);

    // The window as it is when the application quits: a normal window leaves its frame, a
    // maximised or full-screen one leaves that it was maximised (and the normal frame it had
    // before, for when it is restored); a minimised one leaves what was remembered before.
    static void rememberWindow(Preferences &preferences, Qt::WindowStates states, const QRect &frame);
    static bool restoresMaximized(const Preferences &preferences);
};

} // namespace lumerant
