/*
 * Builds a private desktop for the journey tests and drives the app through its accessibility
 * tree. The JourneyDesktop constructor fills an environment with private home, XDG, runtime and
 * temp folders. It also puts an xdg-open in front of PATH that only logs its argument, and sets
 * files for opened pages and notifications. start() then runs Xvfb and a D-Bus session with a
 * keyring and a notification recorder, adding DISPLAY and the bus address so processes started
 * with that environment join this desktop. AccessibilityDriver runs a Python AT-SPI script on the
 * application's process id and swaps one compact JSON command for one JSON answer per line.
 */
#include "JourneyDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace lumerant::test {

namespace {

// Unlocks a keyring of the session's own, starts the notification recorder, and prints the bus
// address once both answer; the session ends when its standard input closes.
const char *const sessionScript = R"(
printf '%s' "$JOURNEY_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
exec 3< <(exec "$JOURNEY_PYTHON" "$JOURNEY_SCRIPTS/notification-recorder.py" "$JOURNEY_NOTIFICATIONS")
recorder=$!
read -r ready <&3 || exit 1
echo "BUS=$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null
kill "$recorder"
)";

// The desktop's opener, as the browser sees it: it records the page and opens nothing.
const char *const openerScript = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$JOURNEY_OPENED\"\n";

// Creates the folder with any missing parents and limits it to the owner (read, write, search). It
// returns the path so the result can go straight into the environment.
QString privateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Stops waiting when a full line is readable or the process has ended. It returns true only if a
// line is there, so a process that prints its line and then exits still counts.
bool waitForLine(QProcess &process, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                           static_cast<int>(timeout.count()))
        && process.canReadLine();
}

// Closing its input ends a session in order (its bus and what runs on it) and the driver; the
// display is asked, then made to stop.
void end(QProcess &process)
{
    // Each stage waits at most 5 s: input closed, then terminate, then kill. Xvfb skips the first
    // stage and is terminated at once.
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (process.program() != QLatin1String("Xvfb") && process.waitForFinished(5000))
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

JourneyDesktop::JourneyDesktop(const QString &root)
    : m_root(root)
{
    m_environment = QProcessEnvironment::systemEnvironment();
    // These are cleared so nothing started from this environment reaches the caller's own display,
    // bus, session or browser.
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM",
                             "SESSION_MANAGER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "BROWSER"})
        m_environment.remove(QString::fromLatin1(name));
    m_environment.insert(QStringLiteral("HOME"), privateFolder(home()));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), privateFolder(home() + QStringLiteral("/.local/share")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), privateFolder(home() + QStringLiteral("/.config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), privateFolder(home() + QStringLiteral("/.cache")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), privateFolder(m_root + QStringLiteral("/runtime")));
    m_environment.insert(QStringLiteral("TMPDIR"), privateFolder(m_root + QStringLiteral("/tmp")));
    const QString bin = privateFolder(m_root + QStringLiteral("/bin"));
    // A write that fails to open leaves no shim, and xdg-open then resolves further along PATH.
    QFile opener(bin + QStringLiteral("/xdg-open"));
    if (opener.open(QIODevice::WriteOnly)) {
        opener.write(openerScript);
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The private bin folder goes first, so its xdg-open is found before any system one.
    m_environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + m_environment.value(QStringLiteral("PATH")));
    m_environment.insert(QStringLiteral("JOURNEY_OPENED"), m_root + QStringLiteral("/opened.txt"));
    m_environment.insert(QStringLiteral("JOURNEY_NOTIFICATIONS"), m_root + QStringLiteral("/notifications.jsonl"));
    m_environment.insert(QStringLiteral("JOURNEY_PYTHON"), QStringLiteral(LUMERANT_SYSTEM_PYTHON));
    m_environment.insert(QStringLiteral("JOURNEY_SCRIPTS"), QStringLiteral(LUMERANT_JOURNEY_SCRIPTS));
    // The session script reads the keyring password from this variable and pipes it to
    // gnome-keyring-daemon.
    m_environment.insert(QStringLiteral("JOURNEY_KEYRING_PASSWORD"), QStringLiteral("journey-keyring-password"));
}

JourneyDesktop::~JourneyDesktop()
{
    // The session and its bus are ended before the display they run on.
    end(m_session);
    end(m_display);
}

bool JourneyDesktop::start()
{
    // The display picks a free number and writes it to its standard output. It never resets: a
    // reset after a short-lived client (the accessibility bus reading the root window) closes a
    // client that has just connected, and the app would end with "could not connect to display".
    m_display.setProcessEnvironment(m_environment);
    // -displayfd 1 makes Xvfb write its chosen display number to standard output. -nolisten tcp
    // keeps it to local sockets.
    m_display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!waitForLine(m_display, std::chrono::seconds(30))) {
        m_log = QStringLiteral("Xvfb did not start: ") + QString::fromUtf8(m_display.readAllStandardError());
        return false;
    }
    // A line such as "99\n" becomes DISPLAY=":99". It is set before the session starts, so the
    // session inherits it.
    m_environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromUtf8(m_display.readLine()).trimmed());

    m_session.setProcessEnvironment(m_environment);
    m_session.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"), QString::fromLatin1(sessionScript)});
    if (!waitForLine(m_session, std::chrono::seconds(60))) {
        m_log = QStringLiteral("the session bus did not start: ") + QString::fromUtf8(m_session.readAllStandardError());
        return false;
    }
    // The script prints "BUS=<address>" only after the recorder has written its ready line. Any
    // other first line means the session did not come up as expected.
    const QString line = QString::fromUtf8(m_session.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("BUS="))) {
        m_log = QStringLiteral("the session bus printed ") + line;
        return false;
    }
    // mid(4) drops the "BUS=" prefix. When start fails, m_log holds the reason and the destructor
    // ends the processes already started.
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), line.mid(4));
    return true;
}

QList<QJsonObject> JourneyDesktop::notifications() const
{
    // The recorder writes one JSON object per line. A missing file gives an empty list, blank
    // lines are skipped, and a line that does not parse adds an empty object.
    QFile file(m_environment.value(QStringLiteral("JOURNEY_NOTIFICATIONS")));
    QList<QJsonObject> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            calls.append(QJsonDocument::fromJson(line).object());
    }
    return calls;
}

QStringList JourneyDesktop::openedUrls() const
{
    // The opener appends one argument per line; blank lines are dropped.
    QFile file(m_environment.value(QStringLiteral("JOURNEY_OPENED")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString JourneyDesktop::keyringItems(const QString &schema) const
{
    QProcess search;
    search.setProcessEnvironment(m_environment);
    // --all lists every item with that xdg:schema attribute in the session's keyring. The wait is
    // capped at 30 s.
    search.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("xdg:schema"), schema});
    search.waitForFinished(30000);
    // Only the items' paths: the secrets themselves stay out of any message.
    QStringList items;
    const QString output = QString::fromUtf8(search.readAllStandardOutput() + search.readAllStandardError());
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // Standard error is read along with standard output; only lines starting with '[' are
        // kept. No such lines give an empty string.
        if (line.startsWith(QLatin1Char('[')))
            items.append(line);
    }
    return items.join(QLatin1Char('\n'));
}

AccessibilityDriver::AccessibilityDriver(const QProcessEnvironment &environment, const QProcess &application)
    : m_application(application)
{
    m_process.setProcessEnvironment(environment);
    // The script is given the application's process id as its one argument.
    m_process.start(QStringLiteral(LUMERANT_SYSTEM_PYTHON), {QStringLiteral(LUMERANT_JOURNEY_SCRIPTS "/atspi-driver.py"),
                                                QString::number(application.processId())});
    m_process.waitForStarted(10000);
}

AccessibilityDriver::~AccessibilityDriver()
{
    end(m_process);
}

QJsonObject AccessibilityDriver::call(const QJsonObject &command)
{
    // Compact JSON holds no raw newlines, so one command is exactly one line. The script answers
    // each with one line.
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    if (!waitForLine(m_process, std::chrono::seconds(60)))
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QString::fromUtf8(m_process.readAllStandardError())}};
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QList<AccessibleNode> AccessibilityDriver::nodes()
{
    const QJsonObject answer = call({{QStringLiteral("cmd"), QStringLiteral("dump")}});
    QList<AccessibleNode> nodes;
    for (const QJsonValue &value : answer.value(QStringLiteral("nodes")).toArray()) {
        const QJsonObject node = value.toObject();
        // Values are taken in AccessibleNode's field order: role, name, description, text,
        // enabled, checked, focused. A missing key gives an empty string or false.
        nodes.append({node.value(QStringLiteral("role")).toString(), node.value(QStringLiteral("name")).toString(),
                      node.value(QStringLiteral("description")).toString(), node.value(QStringLiteral("text")).toString(),
                      node.value(QStringLiteral("enabled")).toBool(), node.value(QStringLiteral("checked")).toBool(),
                      node.value(QStringLiteral("focused")).toBool()});
    }
    return nodes;
}

// An empty role or dialog is sent as JSON null rather than left out.
static QJsonObject targeted(const char *command, const Control &control)
{
    QJsonObject object{{QStringLiteral("cmd"), QString::fromLatin1(command)}, {QStringLiteral("name"), control.name}};
    object.insert(QStringLiteral("role"), control.role.isEmpty() ? QJsonValue() : QJsonValue(control.role));
    object.insert(QStringLiteral("in"), control.dialog.isEmpty() ? QJsonValue() : QJsonValue(control.dialog));
    return object;
}

bool AccessibilityDriver::press(const Control &control, const QString &holding)
{
    QJsonObject command = targeted("press", control);
    // "with" is sent only when a holding value is given.
    if (!holding.isEmpty())
        command.insert(QStringLiteral("with"), holding);
    return call(command).value(QStringLiteral("ok")).toBool();
}

bool AccessibilityDriver::doubleClick(const Control &control)
{
    return call(targeted("doubleclick", control)).value(QStringLiteral("ok")).toBool();
}

bool AccessibilityDriver::setText(const Control &control, const QString &text)
{
    QJsonObject command = targeted("settext", control);
    command.insert(QStringLiteral("text"), text);
    return call(command).value(QStringLiteral("ok")).toBool();
}

bool AccessibilityDriver::typeText(const Control &control, const QString &text)
{
    QJsonObject command = targeted("type", control);
    command.insert(QStringLiteral("text"), text);
    return call(command).value(QStringLiteral("ok")).toBool();
}

bool AccessibilityDriver::pressKey(const QString &key)
{
    return call({{QStringLiteral("cmd"), QStringLiteral("key")}, {QStringLiteral("key"), key}}).value(QStringLiteral("ok")).toBool();
}

bool AccessibilityDriver::activate()
{
    return call({{QStringLiteral("cmd"), QStringLiteral("activate")}}).value(QStringLiteral("ok")).toBool();
}

bool AccessibilityDriver::resize(QSize size)
{
    return call({{QStringLiteral("cmd"), QStringLiteral("resize")}, {QStringLiteral("width"), size.width()},
                 {QStringLiteral("height"), size.height()}})
        .value(QStringLiteral("ok"))
        .toBool();
}

static QRect rectangle(const QJsonValue &value)
{
    // Expects [x, y, width, height]; any other length gives a null QRect.
    const QJsonArray box = value.toArray();
    return box.size() == 4 ? QRect(box.at(0).toInt(), box.at(1).toInt(), box.at(2).toInt(), box.at(3).toInt()) : QRect();
}

std::optional<AccessibilityDriver::Placement> AccessibilityDriver::placement(const Control &control)
{
    const QJsonObject answer = call(targeted("extents", control));
    // nullopt when the script reports it could not find or measure the control.
    if (!answer.value(QStringLiteral("ok")).toBool())
        return std::nullopt;
    return Placement{rectangle(answer.value(QStringLiteral("node"))), rectangle(answer.value(QStringLiteral("window")))};
}

bool AccessibilityDriver::waitFor(const std::function<bool(const QList<AccessibleNode> &)> &condition,
                                  std::chrono::milliseconds timeout)
{
    // A tree that is gone would satisfy a wait for something to disappear: an ended application
    // satisfies nothing.
    bool met = false;
    // met is set only when the condition runs. Once the application has ended, the condition is
    // not asked again, and the final check rejects the wait.
    return QTest::qWaitFor([&] { return applicationEnded() || (met = condition(nodes())); }, static_cast<int>(timeout.count()))
        && met && !applicationEnded();
}

bool AccessibilityDriver::waitAndPress(const Control &control, std::chrono::milliseconds timeout)
{
    const bool shown = waitFor([&](const QList<AccessibleNode> &all) {
        // Only an enabled match counts, so a control that is shown but greyed out keeps the wait
        // going. press then looks the control up again in the script.
        return std::any_of(all.begin(), all.end(), [&](const AccessibleNode &node) { return node.enabled && control.matches(node); });
    }, timeout);
    return shown && press(control);
}

QString AccessibilityDriver::dump()
{
    QStringList lines;
    for (const AccessibleNode &node : nodes()) {
        // Nodes with neither a name nor text are left out. Each other node gives a line such as
        // "push button | Save |  | " plus " (disabled)" or " (focused)".
        if (node.name.isEmpty() && node.text.isEmpty())
            continue;
        lines.append(QStringLiteral("%1 | %2 | %3 | %4%5%6").arg(node.role, node.name, node.description, node.text,
                                                             node.enabled ? QString() : QStringLiteral(" (disabled)"),
                                                             node.focused ? QStringLiteral(" (focused)") : QString()));
    }
    if (applicationEnded()) {
        // The line ends with the exit code, or with the same value read from exitCode() when the
        // exit status is CrashExit.
        lines.append(QStringLiteral("the application has ended: %1 %2")
                         .arg(m_application.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed, signal")
                                                                                : QStringLiteral("exited, code"))
                         .arg(m_application.exitCode()));
    }
    return lines.join(QLatin1Char('\n'));
}

bool Control::matches(const AccessibleNode &node) const
{
    // A name ending in U+2026 matches by prefix: "Export…" matches "Export image" and "Export".
    // Any other name must be equal. An empty role matches any role, and dialog plays no part here.
    const bool named = name.endsWith(QChar(0x2026)) ? node.name.startsWith(name.chopped(1)) : node.name == name;
    return named && (role.isEmpty() || node.role == role);
}

std::optional<AccessibleNode> AccessibilityDriver::find(const QList<AccessibleNode> &nodes, const Control &control)
{
    // Returns the first match in the list's order.
    for (const AccessibleNode &node : nodes) {
        if (control.matches(node))
            return node;
    }
    return std::nullopt;
}

} // namespace lumerant::test
