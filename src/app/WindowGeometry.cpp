/*
 * Converts the main window's geometry to preference values and back: a frame is stored as four
 * space-separated integers, with a maximised flag beside it. rememberWindow is the quit-time entry
 * point, and each write happens only when the stored value differs.
 */
#include "app/WindowGeometry.h"

#include <QStringList>

#include "base/Preferences.h"

namespace lumerant {

QSize WindowGeometry::restoredContentSize(std::optional<QSize> remembered)
{
    // An absent size stops at the first test. For example, 979×900 gives the ideal 1180×763, while
    // exactly 980×680 is kept.
    if (!remembered || remembered->width() < minimumContentSize.width()
        || remembered->height() < minimumContentSize.height())
        return idealContentSize;
    return *remembered;
}

std::optional<QRect> WindowGeometry::decodeFrame(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int index = 0; index < 4; ++index) {
        bool ok = false;
        values[index] = parts.at(index).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // A zero or negative width or height is refused; x and y may be negative.
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QString WindowGeometry::encodeFrame(const QRect &frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> WindowGeometry::rememberedFrame(const Preferences &preferences)
{
    const auto text = preferences.string(frameKey);
    return text ? decodeFrame(*text) : std::nullopt;
}

void WindowGeometry::rememberFrame(Preferences &preferences, const QRect &frame)
{
    // The stored value is decoded and compared first, so an unchanged frame is not rewritten. An
    // undecodable stored string compares unequal and is overwritten.
    if (rememberedFrame(preferences) != frame)
        preferences.setString(frameKey, encodeFrame(frame));
}

void WindowGeometry::rememberWindow(Preferences &preferences, Qt::WindowStates states, const QRect &frame)
{
    if (states & Qt::WindowMinimized)
        return;
    // Full screen counts as maximised. The frame is then left untouched, so the last normal frame
    // stays stored for restoring.
    const bool maximized = (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    if (preferences.boolean(maximizedKey) != maximized)
        preferences.setBoolean(maximizedKey, maximized);
    if (!maximized)
        rememberFrame(preferences, frame);
}

bool WindowGeometry::restoresMaximized(const Preferences &preferences)
{
    return preferences.boolean(maximizedKey).value_or(false);
}

} // namespace lumerant
