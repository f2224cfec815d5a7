#include "CrashHarness.h"

#include <signal.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include "base/Json.h"
#include "library/AtomicFile.h"
#include "library/StartupMaintenance.h"
#include "model/HistoryRecord.h"
#include "model/PromptPreset.h"

namespace lumerant::test {

namespace {

struct Acknowledged
{
    QSet<QString> presets;
    QSet<QString> history;
};

// Complete lines only: a line cut by the kill was never acknowledged.
QList<QByteArray> completeLines(const QByteArray &output)
{
    QList<QByteArray> lines = output.split('\n');
    lines.removeLast();
    return lines;
}

void collect(const QByteArray &output, Acknowledged &acknowledged)
{
    for (const QByteArray &line : completeLines(output)) {
        if (line.startsWith("P "))
            acknowledged.presets.insert(QString::fromLatin1(line.mid(2)));
        else if (line.startsWith("H "))
            acknowledged.history.insert(QString::fromLatin1(line.mid(2)));
    }
}

// Lines after "ready": the saves acknowledged since loading.
qsizetype savesSinceReady(const QByteArray &output)
{
    const QList<QByteArray> lines = completeLines(output);
    const qsizetype ready = lines.indexOf("ready");
    return ready < 0 ? -1 : lines.size() - ready - 1;
}

// A save takes tens of milliseconds (each write is synced) and far longer on a busy disk, so a
// delay alone would mostly kill the writer before its first save. The moment is picked in the
// stream of saves instead: after `saves` acknowledged ones, plus a delay that lands anywhere in
// the next write.
void runOnce(const QString &dataFolder, qsizetype saves, int delayMs, Acknowledged &acknowledged)
{
    QProcess child;
    child.setProgram(QStringLiteral(LUMERANT_CRASH_WRITER));
    child.setArguments({dataFolder});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted(10'000))
        return;
    QByteArray output;
    const QDeadlineTimer saved(10'000);
    while (savesSinceReady(output) < saves && !saved.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(int(saved.remainingTime()));
        output += child.readAllStandardOutput();
    }
    const QDeadlineTimer killAt(delayMs);
    while (!killAt.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(int(std::max<qint64>(killAt.remainingTime(), 1)));
        output += child.readAllStandardOutput();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10'000);
    output += child.readAllStandardOutput();
    collect(output, acknowledged);
}

// The ids of every record of a list document: its own, its twin's and its quarantined copies'.
template <typename T>
QSet<QString> idsOnDisk(const QDir &folder, const QString &name, QStringList &undecodable)
{
    QSet<QString> ids;
    const QString stem = name.left(name.lastIndexOf(u'.'));
    QStringList files{name, name + QStringLiteral(".backup")};
    files += folder.entryList({stem + QStringLiteral(".corrupt-*.json")}, QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        QFile in(folder.filePath(file));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        const auto decoded = decodeJson<QList<T>>(bytes);
        if (!decoded) {
            // A quarantined file keeps whatever bytes it had: look for the ids in the raw text.
            if (file == name)
                undecodable.append(file);
            for (const QByteArray &part : bytes.split('"'))
                ids.insert(QString::fromLatin1(part));
            continue;
        }
        for (const T &item : decoded.value())
            ids.insert(JsonForms::uuidText(item.id));
    }
    return ids;
}

QStringList temporaries(const QDir &folder)
{
    QStringList found;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (AtomicFile::isTemporaryName(name))
            found.append(name);
    }
    return found;
}

QStringList missing(const QSet<QString> &acknowledged, const QSet<QString> &onDisk)
{
    QStringList lost;
    for (const QString &id : acknowledged) {
        if (!onDisk.contains(id))
            lost.append(id);
    }
    return lost;
}

} // namespace

CrashRounds runCrashRounds(const QString &dataFolder, int rounds, quint32 seed, int maximumDelayMs)
{
    QRandomGenerator random(seed);
    Acknowledged acknowledged;
    CrashRounds result;
    for (; result.rounds < rounds; ++result.rounds) {
        const qsizetype saves = random.bounded(3);
        runOnce(dataFolder, saves, int(random.bounded(maximumDelayMs + 1)), acknowledged);
    }
    result.acknowledged = acknowledged.presets.size() + acknowledged.history.size();

    const QDir folder(dataFolder);
    result.lost = missing(acknowledged.presets,
                          idsOnDisk<PromptPreset>(folder, QStringLiteral("presets.json"), result.undecodable));
    result.lost += missing(acknowledged.history,
                           idsOnDisk<HistoryRecord>(folder, QStringLiteral("history.json"), result.undecodable));

    result.temporariesLeft = temporaries(folder).size();
    const QDateTime aDayLater =
        QDateTime::currentDateTimeUtc().addSecs(StartupMaintenance::staleTemporaryAgeSeconds + 60);
    StartupMaintenance::cleanupStaleTemporaries(aDayLater, dataFolder);
    result.temporariesAfterSweep = temporaries(folder);
    return result;
}

} // namespace lumerant::test
