#pragma once

#include <QString>
#include <QStringList>

namespace lumerant::test {

// What is left after a run of kills of the crash writer.
struct CrashRounds
{
    int rounds = 0;
    qsizetype acknowledged = 0; // saves the killed processes had reported as done
    QStringList lost; // acknowledged ids found neither in a document, its twin nor a quarantine file
    QStringList undecodable; // documents that do not decode at all
    qsizetype temporariesLeft = 0; // temporaries of interrupted writes before the sweep
    QStringList temporariesAfterSweep; // temporaries a sweep a day later did not remove
};

// Starts the crash writer on the data folder `rounds` times and kills each with SIGKILL at a
// random moment (once it has loaded and acknowledged none, one or two saves, up to
// `maximumDelayMs` later), then checks that every save it acknowledged is on disk and that the
// start-up sweep a day later leaves no temporary file.
CrashRounds runCrashRounds(const QString &dataFolder, int rounds, quint32 seed, int maximumDelayMs = 40);

} // namespace lumerant::test
