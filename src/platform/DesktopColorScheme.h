#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include "platform/ColorSchemeSource.h"

namespace lumerant {

// The desktop's colour scheme from the XDG desktop portal ("org.freedesktop.appearance"
// "color-scheme": 1 dark, 2 light, 0 no preference), followed live through its SettingChanged
// signal. Without a definite portal answer the application palette's window colour decides: a dark
// window colour means a dark desktop.
class DesktopColorScheme final : public ColorSchemeSource
{
    Q_OBJECT

public:
    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    std::optional<ColorScheme> preferredScheme() const override;

    // The portal's number as a scheme: absent for "no preference" and unknown values.
    static std::optional<ColorScheme> fromPortalValue(const QVariant &value);

public Q_SLOTS:
    // The portal's SettingChanged signal, taken as a whole message: QtDBus does not connect a slot
    // of the signal's own argument types (string, string, variant) here.
    void portalSettingChanged(const QDBusMessage &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPortalScheme(std::optional<ColorScheme> scheme);

    // Absent until the portal answers, and while it states no preference.
    std::optional<ColorScheme> m_portalScheme;
};

} // namespace lumerant
