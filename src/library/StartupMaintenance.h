#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "base/Result.h"
#include "library/PersistenceError.h"

namespace lumerant {

// The folders the start-up work looks at; injectable for tests.
struct StartupMaintenanceLocations
{
    // Where builds before the unified data folder kept their documents.
    QString legacyDataFolder;
    QString dataFolder;
    QString temporaryFolder;

    // $XDG_DATA_HOME/com.talverin.lumerant, the data folder of Persistence, and $TMPDIR (or /tmp).
    static StartupMaintenanceLocations standard();
};

// One-time and routine tidying of the data folder at start-up, silent and off the GUI thread:
// the merge of the legacy data folder into the data folder, guarded by a marker file, and the sweeps
// of upload bodies that interrupted requests left in the temporary folder and of temporary files
// that interrupted document writes left in the data folder.
class StartupMaintenance
{
public:
    static inline const QString markerName = QStringLiteral(".unified-data-v2-complete");
    static constexpr qint64 orphanAgeSeconds = 6 * 60 * 60;
    // Long enough that no write still running in another copy of the application can own one.
    static constexpr qint64 staleTemporaryAgeSeconds = 24 * 60 * 60;
    // A staging write is one answer, written and flushed at once: a temporary file of it left
    // untouched this long belongs to no write that is still going.
    static constexpr qint64 staleStagingTemporaryAgeSeconds = 15 * 60;

    // Runs the unification and then the sweep on a low-priority background thread. Yields true when
    // the unification changed "history.json" or "presets.json", so that the library can load again.
    static QCoro::Task<bool> performStartupMaintenance(StartupMaintenanceLocations locations);

    // Errors are dropped: a failed unification leaves the marker alone and is tried at the next start.
    static bool migrateSandboxedDataIfNeeded(const StartupMaintenanceLocations &locations);
    // Merges presets and history record by record and copies every other known document the data
    // folder lacks; writes the marker when everything succeeded. Yields whether the library's
    // documents changed.
    static Result<bool, PersistenceError> migrateSandboxedData(const QString &legacyFolder, const QString &dataFolder);
    // Removes the current user's own regular files "Lumerant-*.multipart" directly inside the folder
    // that were last modified more than six hours before `now`. Never follows a link.
    static void cleanupOrphanedArtifacts(const QDateTime &now, const QString &temporaryFolder);
    // Removes the current user's own regular temporary files of interrupted writes
    // (".<name>.XXXXXX.tmp"): those of documents directly inside the data folder last modified more
    // than a day before `now`, and those of staged answers in its "PendingResults" folder last
    // modified more than a quarter of an hour before. Nothing else is touched: a staged answer is
    // a paid result that its job's next pass commits.
    static void cleanupStaleTemporaries(const QDateTime &now, const QString &dataFolder);

    static QStringList migratableFileNames();
};

} // namespace lumerant
