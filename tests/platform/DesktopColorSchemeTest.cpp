/*
 * Serves a fake portal settings object on a private D-Bus and checks that DesktopColorScheme reads
 * the appearance scheme and follows its change signal. A connection that was never opened checks
 * the fallback to the application palette.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include "PrivateBus.h"
#include "platform/DesktopColorScheme.h"

namespace lumerant {
namespace {

// The desktop portal's settings interface, answering with a scheme the test sets.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The value the fake reports: the test expects 1 to read as dark and 2 as light.
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        // Any other setting answers with an empty variant.
        return QDBusVariant(QVariant());
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

TEST(DesktopColorScheme, FollowsThePortalAndItsChanges)
{
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    FakePortal portal;
    ASSERT_TRUE(bus.serve(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                          &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));

    DesktopColorScheme scheme(bus.connect(QStringLiteral("client")));
    QSignalSpy changed(&scheme, &ColorSchemeSource::preferredSchemeChanged);
    // Waits because the first read arrives over the bus after construction.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preferredScheme() == ColorScheme::dark; }));

    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                 QDBusVariant(uint(2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preferredScheme() == ColorScheme::light; }));
    // Two changes: the first read's dark and then the signalled light.
    EXPECT_EQ(changed.size(), 2);
}

TEST(DesktopColorScheme, WithoutAPortalThePaletteDecides)
{
    // A connection by a name that was never opened, so no portal can answer.
    DesktopColorScheme scheme{QDBusConnection(QStringLiteral("not connected"))};
    // The palette counts as dark when the window colour's lightness is below 128.
    const bool darkPalette = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    EXPECT_EQ(scheme.preferredScheme(), darkPalette ? ColorScheme::dark : ColorScheme::light);
}

} // namespace
} // namespace lumerant

#include "DesktopColorSchemeTest.moc"
