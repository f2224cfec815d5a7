/*
 * Launches the real application executable as child processes for tests, each fixture instance
 * with its own home, config, data, cache, runtime and temp folders under the isolated test root.
 * The constructor builds one environment that every start() reuses; useRuntimeFolder changes it
 * only for processes started afterwards. waitForWindow and finish gather merged output, which
 * complaints filters down to unexpected lines. runningCopyBasePath reproduces the executable's
 * single-instance path by briefly pointing this process's XDG_RUNTIME_DIR at the child's.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>

#include "app/SingleInstance.h"
#include "base/AppInfo.h"
#include "support/TestEnvironment.h"

namespace lumerant::test {

// The real executable, as the desktop starts it: private home and runtime folders.
class AppProcesses
{
public:
    AppProcesses()
    {
        // The static counter gives each instance a distinct folder, e.g. process-1 then process-2,
        // so instances in one test run never share files.
        const QString root = test::isolatedRoot() + QStringLiteral("/process-") + QString::number(++s_counter);
        processEnvironment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            // Each variable gets a subfolder named after it in lower case, e.g. XDG_RUNTIME_DIR
            // becomes .../xdg_runtime_dir.
            const QString folder = root + QLatin1Char('/') + QString::fromLatin1(variable).toLower();
            QDir().mkpath(folder);
            // Owner-only read, write and search access, the 0700 mode the XDG base directory rules
            // require of a runtime folder.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            processEnvironment.insert(QString::fromLatin1(variable), folder);
        }
        // The offscreen platform and the software Quick backend let the window be shown without a
        // display or GPU; the logging rule turns on lumerant.app info messages.
        processEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processEnvironment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        processEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumerant.app.info=true"));
    }

    // A private runtime folder at `folder` (made when missing) for the copies started from now on.
    void useRuntimeFolder(const QString &folder)
    {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        processEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(processEnvironment);
        // Merged channels put stderr into the same stream as stdout, so readAll also returns the
        // log messages.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(LUMERANT_APP_BINARY), arguments);
        // A failed start is recorded as a test failure, but the process is still returned to the
        // caller.
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    static bool waitForWindow(QProcess &process, QByteArray &output)
    {
        // Polls for up to 20 seconds and stops early if the process exits; the trailing contains
        // check makes an early exit count as failure.
        return QTest::qWaitFor([&] {
            output += process.readAll();
            return output.contains("main window shown") || process.state() == QProcess::NotRunning;
        }, 20000) && output.contains("main window shown");
    }

    static bool finish(QProcess &process, QByteArray &output, int timeoutMilliseconds = 20000)
    {
        // Output is read after the wait so lines written just before exit are kept; returns false
        // on timeout.
        const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMilliseconds);
        output += process.readAll();
        return ended;
    }

    // Every line but the start-up report and the platform's own notes.
    static QStringList complaints(const QByteArray &output)
    {
        QStringList lines;
        for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Keeps every non-empty line except the start-up report and lines carrying the
            // platform's "does not support" notes.
            if (!line.contains(QLatin1String("main window shown")) && !line.contains(QLatin1String("does not support")))
                lines.append(line);
        }
        return lines;
    }

    // Where the executable looks for the running copy.
    QString runningCopyBasePath() const
    {
        const QByteArray testRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The standard path is derived from this process's environment, so the child's runtime
        // folder is swapped in and the test's own value put back afterwards.
        qputenv("XDG_RUNTIME_DIR", processEnvironment.value(QStringLiteral("XDG_RUNTIME_DIR")).toLocal8Bit());
        const AppInfo &info = AppInfo::current();
        // A missing bundle identifier falls back to "lumerant" and a missing distribution channel
        // to an empty string.
        const QString base = SingleInstance::standardBasePath(info.bundleIdentifier().value_or(QStringLiteral("lumerant")),
                                                              info.distributionChannel().value_or(QString()));
        qputenv("XDG_RUNTIME_DIR", testRuntime);
        return base;
    }

    // A single-instance object at the place the executable looks for the running copy.
    std::unique_ptr<SingleInstance> runningCopy() const { return std::make_unique<SingleInstance>(runningCopyBasePath()); }

    QProcessEnvironment processEnvironment;
    static inline int s_counter = 0;
};

} // namespace lumerant::test
