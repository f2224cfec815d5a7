/*
 * Creates one private temporary root per run and points the process's home, XDG, temp and Qt
 * platform variables into it; the root path lives in a function-local static that the finish and
 * query functions read back.
 */
#include "support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QFile>

namespace lumerant::test {
namespace {

QString &root()
{
    static QString path;
    return path;
}

void setFolder(const char *variable, const QString &path)
{
    QDir().mkpath(path);
    // Owner-only access, which XDG_RUNTIME_DIR requires and which keeps the other folders private
    // too.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

void prepareIsolatedEnvironment()
{
    std::string pattern = (QDir::tempPath() + QStringLiteral("/lumerant-test-XXXXXX")).toStdString();
    // mkdtemp replaces the XXXXXX in place; without a private root no test may run, so the program
    // stops.
    if (!mkdtemp(pattern.data()))
        std::abort();
    root() = QString::fromStdString(pattern);

    setFolder("HOME", root() + QStringLiteral("/home"));
    setFolder("XDG_CONFIG_HOME", root() + QStringLiteral("/home/.config"));
    setFolder("XDG_DATA_HOME", root() + QStringLiteral("/home/.local/share"));
    setFolder("XDG_CACHE_HOME", root() + QStringLiteral("/home/.cache"));
    setFolder("XDG_STATE_HOME", root() + QStringLiteral("/home/.local/state"));
    setFolder("XDG_RUNTIME_DIR", root() + QStringLiteral("/runtime"));
    setFolder("TMPDIR", root() + QStringLiteral("/tmp"));
    // Only when unset, so a platform already chosen, such as xcb for a private display, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus of the user's: a test that needs D-Bus starts its own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void finishIsolatedEnvironment(bool passed)
{
    // Empty when prepareIsolatedEnvironment never ran, so there is nothing to remove or report.
    if (root().isEmpty())
        return;
    if (passed)
        QDir(root()).removeRecursively();
    else
        std::fprintf(stderr, "Test files kept in %s\n", qPrintable(root()));
}

QString isolatedRoot()
{
    return root();
}

} // namespace lumerant::test
