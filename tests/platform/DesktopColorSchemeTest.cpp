#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "platform/DesktopColorScheme.h"

namespace lumerant {
namespace {

// The desktop portal's settings interface, answering with a scheme the test sets.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant());
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

// A private session bus for the duration of a test.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

TEST(DesktopColorScheme, FollowsThePortalAndItsChanges)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection portalSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    FakePortal portal;
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    DesktopColorScheme scheme(QDBusConnection::connectToBus(bus.address(), QStringLiteral("client")));
    QSignalSpy changed(&scheme, &ColorSchemeSource::preferredSchemeChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preferredScheme() == ColorScheme::dark; }));

    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                 QDBusVariant(uint(2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preferredScheme() == ColorScheme::light; }));
    EXPECT_EQ(changed.size(), 2);
}

TEST(DesktopColorScheme, WithoutAPortalThePaletteDecides)
{
    DesktopColorScheme scheme{QDBusConnection(QStringLiteral("not connected"))};
    const bool darkPalette = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    EXPECT_EQ(scheme.preferredScheme(), darkPalette ? ColorScheme::dark : ColorScheme::light);
}

} // namespace
} // namespace lumerant

#include "DesktopColorSchemeTest.moc"
