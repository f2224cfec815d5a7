/*
 * Follows the desktop's light or dark preference. The constructor subscribes to the portal's
 * SettingChanged signal and sends one asynchronous Read; both answers go through fromPortalValue
 * into setPortalScheme. preferredScheme returns the portal's answer when there is one and
 * otherwise judges the palette's window colour, whose changes the application-wide event filter
 * reports. Listeners hear preferredSchemeChanged only when the effective answer changes.
 */
#include "platform/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace lumerant {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");

// The portal wraps the value once more in Read's reply; unwrap every layer.
QVariant unwrap(QVariant value)
{
    // Only a value whose type is QDBusVariant is unwrapped, so the loop stops at the first plain
    // value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject *parent)
    : ColorSchemeSource(parent)
{
    // The filter is installed even without a bus, so palette changes are still reported; without
    // an application object no palette events arrive.
    if (qApp)
        qApp->installEventFilter(this);
    // Without a session bus the palette alone decides.
    if (!bus.isConnected())
        return;
    // Subscribing before the Read means a change made while the read is pending still arrives.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << schemeKey;
    // The watcher is parented to this object, so a pending read ends with it; the lambda deletes
    // it once the read finishes.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A failed read leaves the palette deciding.
        if (reply.isError())
            return;
        setPortalScheme(fromPortalValue(QVariant::fromValue(reply.value())));
    });
}

std::optional<ColorScheme> DesktopColorScheme::preferredScheme() const
{
    if (m_portalScheme)
        return m_portalScheme;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255; e.g. a #303030 window (lightness 48) reads as dark, a #f0f0f0
    // window (240) as light.
    return window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

std::optional<ColorScheme> DesktopColorScheme::fromPortalValue(const QVariant &value)
{
    bool ok = false;
    // A value that is not a number gives no scheme.
    const uint number = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (number == 1)
        return ColorScheme::dark;
    if (number == 2)
        return ColorScheme::light;
    return std::nullopt;
}

bool DesktopColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // Palette changes matter only while the portal has no answer, since a portal answer hides the
    // palette.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_portalScheme)
        Q_EMIT preferredSchemeChanged();
    return ColorSchemeSource::eventFilter(watched, event);
}

void DesktopColorScheme::portalSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // SettingChanged carries namespace, key and value; every other setting is ignored.
    if (arguments.size() == 3 && arguments.at(0) == appearanceGroup && arguments.at(1) == schemeKey)
        setPortalScheme(fromPortalValue(arguments.at(2)));
}

void DesktopColorScheme::setPortalScheme(std::optional<ColorScheme> scheme)
{
    // Comparing the effective scheme before and after means that a portal answer matching the
    // palette's guess emits nothing.
    const auto before = preferredScheme();
    m_portalScheme = scheme;
    if (preferredScheme() != before)
        Q_EMIT preferredSchemeChanged();
}

} // namespace lumerant
