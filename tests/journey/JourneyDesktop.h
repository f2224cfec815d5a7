#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

namespace lumerant::test {

// A private desktop for the real executable: a virtual display (Xvfb), a session bus of its own
// with an unlocked gnome-keyring, a recording notification server and the accessibility bus that
// the session bus starts on demand, a recording stand-in for the desktop's opener (xdg-open), and
// private HOME and XDG folders. Everything ends with the object.
class JourneyDesktop
{
public:
    explicit JourneyDesktop(const QString &root);
    ~JourneyDesktop();
    JourneyDesktop(const JourneyDesktop &) = delete;
    JourneyDesktop &operator=(const JourneyDesktop &) = delete;

    // Starts the display and the session; false with log() telling why.
    bool start();
    QString log() const { return m_log; }

    // The environment a program started on this desktop gets (the app, secret-tool, the driver).
    QProcessEnvironment environment() const { return m_environment; }
    QString home() const { return m_root + QStringLiteral("/home"); }
    QString dataFolder() const { return home() + QStringLiteral("/.local/share/Lumerant"); }

    // The notifications posted so far ({"app", "summary", "body"} each).
    QList<QJsonObject> notifications() const;
    // The URLs handed to the desktop's opener so far.
    QStringList openedUrls() const;
    // The secret items of the keyring whose attribute `service` has this value, as `secret-tool`
    // finds them; empty when none.
    QString keyringItems(const QString &service) const;

private:
    QString m_root;
    QString m_log;
    QProcess m_display;
    QProcess m_session;
    QProcessEnvironment m_environment;
};

// One node of the application's accessibility tree, as the driver reports it.
struct AccessibleNode {
    QString role;
    QString name;
    QString description;
    QString text;
    bool enabled = false;
    bool checked = false;
    // Where the keyboard's focus is: the focused control, and the focus scopes that hold it.
    bool focused = false;
};

// How the driver finds a control: its accessible name (a trailing "…" matches the names that
// start with the rest), its role ("push button", "text", …; any when empty) and the dialog it is in
// (anywhere when empty).
struct Control {
    Control(QString name, QString role = {}, QString dialog = {})
        : name(std::move(name))
        , role(std::move(role))
        , dialog(std::move(dialog))
    {
    }

    QString name;
    QString role;
    QString dialog;

    bool matches(const AccessibleNode &node) const;
};

// The accessibility tree of one running application, driven through AT-SPI by
// atspi-driver.py: find controls by role and name, press them, set texts, type keys. A wait gives up
// as soon as the application has ended, so that a crash fails the step at once.
class AccessibilityDriver
{
public:
    AccessibilityDriver(const QProcessEnvironment &environment, const QProcess &application);
    ~AccessibilityDriver();
    AccessibilityDriver(const AccessibilityDriver &) = delete;
    AccessibilityDriver &operator=(const AccessibilityDriver &) = delete;

    QList<AccessibleNode> nodes();
    // A click of the primary button in the middle of the control, as the user's pointer does it;
    // false when no showing node so named reads as enabled (press with waitAndPress() to wait for it).
    // `holding` names a modifier ("Control", "Shift") held down around the click.
    bool press(const Control &control, const QString &holding = {});
    // Two clicks in a burst, well inside the desktop's double-click interval.
    bool doubleClick(const Control &control);
    bool setText(const Control &control, const QString &text);
    // Clicks the control and types the text on the keyboard, for the fields of Qt Quick, which
    // offer no editable-text interface.
    bool typeText(const Control &control, const QString &text);
    // Presses one key on the display's keyboard, wherever the window's focus is: "Tab",
    // "Shift+Tab", "Down", "Return", "space", "Escape", … (the driver's table of keys).
    bool pressKey(const QString &key);
    // Gives the application's window the keyboard, as a window manager would after a window above
    // it closed (the private display runs none).
    bool activate();
    // Resizes the application's main window, as a window manager does when the user drags it.
    bool resize(QSize size);
    // Where the first showing node so named lies on the screen (enabled or not), and the window
    // that holds it; none when no such node shows.
    struct Placement {
        QRect node;
        QRect window;
    };
    std::optional<Placement> placement(const Control &control);

    // Polls the tree until `condition` holds or `timeout` passes (real time: another process).
    bool waitFor(const std::function<bool(const QList<AccessibleNode> &)> &condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits for a showing, enabled node so named, then presses it.
    bool waitAndPress(const Control &control, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Every name, description and text of the showing nodes, one a line, for failure messages;
    // how the application ended, once it has.
    QString dump();

    static std::optional<AccessibleNode> find(const QList<AccessibleNode> &nodes, const Control &control);

private:
    QJsonObject call(const QJsonObject &command);
    bool applicationEnded() const { return m_application.state() == QProcess::NotRunning; }

    const QProcess &m_application;
    QProcess m_process;
};

} // namespace lumerant::test
