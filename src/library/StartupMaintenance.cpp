/*
 * Runs the start-up tidying: first the unification of the legacy data folder into the data folder,
 * then two sweeps of stale leftovers. The unification merges presets and history by record id and
 * copies other known documents only where the data folder lacks them. It writes a marker file once
 * every step has succeeded. needsMerge compares the marker's time with the legacy files' times, so
 * a later change in the legacy folder starts another pass. The sweeps hand name filters and age
 * cutoffs to StaleFiles::removeOwn.
 */
#include "library/StartupMaintenance.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "base/Background.h"
#include "library/AtomicFile.h"
#include "library/PersistedFileKind.h"
#include "library/Persistence.h"
#include "library/StaleFiles.h"
#include "model/GenerationOptions.h"
#include "model/HistoryRecord.h"
#include "model/PromptPreset.h"
#include "model/UploadBodyFileName.h"

namespace lumerant {

namespace {

// The clean absolute form lets migrateSandboxedData see that the legacy and data folders are the
// same even when they are spelled differently, for example with "..".
QString absoluteFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString inFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// A document of the data folder as the unification reads it: no twin, no quarantine.
template <typename T>
struct MergeSource
{
    QList<T> items;
    // A regular file within the cap that could not be read or decoded.
    bool unusable = false;
};

template <typename T>
MergeSource<T> readForMerge(const QString &path)
{
    // Anything that is not a bounded regular file, including a missing one, yields an empty source
    // that is not marked unusable, so it merges nothing and blocks nothing.
    if (!PersistedFileKind::probe(path).isBoundedRegularFile())
        return {};
    const auto bytes = AtomicFile::readRegularFile(path, persistedDocumentByteLimit);
    if (!bytes)
        return {{}, true};
    auto decoded = decodeJson<QList<T>>(bytes.value());
    if (!decoded)
        return {{}, true};
    return {std::move(decoded).value(), false};
}

enum class MergeOutcome { unchanged, saved, skipped };

// Adds the legacy records whose id the current document lacks. A current document that exists but
// cannot be read is left alone rather than replaced, so no readable record is lost.
template <typename T>
Result<MergeOutcome, PersistenceError> mergeDocument(const Persistence &persistence, const QString &legacyFolder,
                                                     const QString &name)
{
    const MergeSource<T> current = readForMerge<T>(persistence.filePath(name));
    if (current.unusable)
        return MergeOutcome::skipped;
    const MergeSource<T> legacy = readForMerge<T>(inFolder(legacyFolder, name));
    // Records are matched by id only. A legacy record whose id the current document has is dropped
    // even if its contents differ. With current ids A, B and legacy ids B, C, the result is A, B,
    // C.
    QSet<QUuid> currentIDs;
    for (const T &item : current.items)
        currentIDs.insert(item.id);
    QList<T> merged = current.items;
    for (const T &item : legacy.items) {
        if (!currentIDs.contains(item.id))
            merged.append(item);
    }
    if (merged.size() == current.items.size())
        return MergeOutcome::unchanged;
    // Only history is sorted again. stable_sort keeps records that compare equal in their merged
    // order, and presets keep the appended order.
    if constexpr (std::is_same_v<T, HistoryRecord>)
        std::stable_sort(merged.begin(), merged.end(), HistoryRecord::newerFirst);
    const Result<void, PersistenceError> saved = persistence.saveThrowing(merged, name);
    if (!saved)
        return saved.error();
    return MergeOutcome::saved;
}

// Copies a legacy document the data folder lacks. Links, folders and oversized files are skipped;
// an existing destination is never replaced.
Result<void, PersistenceError> copyIfMissing(const QString &source, const QString &destination)
{
    // The destination must probe as missing, so a link or folder in its place is also left alone.
    if (!PersistedFileKind::probe(source).isBoundedRegularFile()
        || PersistedFileKind::probe(destination).kind != PersistedFileKind::Kind::missing)
        return {};
    const auto bytes = AtomicFile::readRegularFile(source, persistedDocumentByteLimit);
    if (!bytes) {
        // A read failure other than a system error skips the file. A system error stops the
        // unification before the marker is written, so the next start tries again.
        if (bytes.error().failure != AtomicFile::ReadFailure::systemError)
            return {};
        return PersistenceError(bytes.error().system);
    }
    const auto created = AtomicFile::create(destination, bytes.value());
    if (!created)
        return PersistenceError(created.error());
    return {};
}

Result<void, PersistenceError> writeMarker(const QString &dataFolder)
{
    // Empty contents: only the file's modification time matters, as needsMerge reads it.
    const auto written = AtomicFile::replace(inFolder(dataFolder, StartupMaintenance::markerName), {});
    if (!written)
        return PersistenceError(written.error());
    return {};
}

bool needsMerge(const QString &legacyFolder, const QString &dataFolder)
{
    const QFileInfo marker(inFolder(dataFolder, StartupMaintenance::markerName));
    // A missing marker, or one without a valid time, means no merge has ever finished.
    const QDateTime markerDate = marker.exists() ? marker.lastModified() : QDateTime();
    if (!markerDate.isValid())
        return true;
    const QStringList names = StartupMaintenance::migratableFileNames();
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
        const QFileInfo legacy(inFolder(legacyFolder, name));
        if (!legacy.exists())
            return false;
        const QDateTime modified = legacy.lastModified();
        // With the marker written at 10:00 and a legacy file modified at 11:00, the whole merge
        // runs again. That is harmless, since merging adds only missing ids and copying never
        // replaces a file.
        return !modified.isValid() || modified > markerDate;
    });
}

bool isOrphanedUploadBody(const char *name)
{
    // Both the prefix and the text after the last dot must match, so a name with the prefix and
    // another extension is kept.
    const QString text = QString::fromLocal8Bit(name);
    return text.startsWith(UploadBodyFileName::prefix) && QFileInfo(text).suffix() == UploadBodyFileName::extension;
}

} // namespace

StartupMaintenanceLocations StartupMaintenanceLocations::standard()
{
    return {
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/com.talverin.lumerant"),
        Persistence::defaultBaseDirectory(),
        QDir::tempPath(),
    };
}

QStringList StartupMaintenance::migratableFileNames()
{
    // Presets and history are listed without a twin. Every other document comes with its backup
    // twin, which copyIfMissing copies on its own.
    QStringList names{Persistence::historyName(), Persistence::presetsName()};
    const auto addWithTwin = [&names](const QString &name) { names << name << Persistence::backupName(name); };
    addWithTwin(Persistence::legacyActiveSnapshotName());
    // An older name of the editor draft; nothing but the unification knows it.
    addWithTwin(QStringLiteral("prompt-draft.json"));
    addWithTwin(Persistence::outputLocationName());
    for (const LumerantWorkflow workflow : allCases<LumerantWorkflow>())
        addWithTwin(Persistence::activeSnapshotName(workflow));
    for (const LumerantWorkflow workflow : allCases<LumerantWorkflow>())
        addWithTwin(Persistence::draftName(workflow));
    return names;
}

Result<bool, PersistenceError> StartupMaintenance::migrateSandboxedData(const QString &legacyFolder,
                                                                         const QString &dataFolder)
{
    const QString legacy = absoluteFolder(legacyFolder);
    const QString data = absoluteFolder(dataFolder);
    // One folder under two spellings: there is nothing to merge, and no marker is written.
    if (legacy == data)
        return false;
    if (!QDir().mkpath(data))
        return PersistenceError(FileSystemError{QStringLiteral("create the folder"), data, errno});
    // Nothing to merge, but the marker is still written. A legacy folder that appears later is
    // merged only if one of its files is newer than the marker.
    if (!QFileInfo::exists(legacy)) {
        const auto marked = writeMarker(data);
        if (!marked)
            return marked.error();
        return false;
    }
    if (!needsMerge(legacy, data))
        return false;

    const Persistence persistence(data);
    // Presets are merged before history. An error in either returns before any copying and leaves
    // the marker unwritten.
    const auto presets = mergeDocument<PromptPreset>(persistence, legacy, Persistence::presetsName());
    if (!presets)
        return presets.error();
    const auto history = mergeDocument<HistoryRecord>(persistence, legacy, Persistence::historyName());
    if (!history)
        return history.error();

    const QStringList names = migratableFileNames();
    for (const QString &name : names) {
        if (name == Persistence::presetsName() || name == Persistence::historyName())
            continue;
        const auto copied = copyIfMissing(inFolder(legacy, name), inFolder(data, name));
        if (!copied)
            return copied.error();
    }

    const bool libraryChanged = presets.value() == MergeOutcome::saved || history.value() == MergeOutcome::saved;
    // A current document that could not be read was left alone; without the marker the merge is
    // tried again at the next start, once the library has repaired or set that document aside.
    if (presets.value() == MergeOutcome::skipped || history.value() == MergeOutcome::skipped)
        return libraryChanged;
    const auto marked = writeMarker(data);
    if (!marked)
        return marked.error();
    return libraryChanged;
}

bool StartupMaintenance::migrateSandboxedDataIfNeeded(const StartupMaintenanceLocations &locations)
{
    const auto migrated = migrateSandboxedData(locations.legacyDataFolder, locations.dataFolder);
    // Start-up maintenance is silent: a failure is retried at the next start.
    return migrated.ok() && migrated.value();
}

void StartupMaintenance::cleanupOrphanedArtifacts(const QDateTime &now, const QString &temporaryFolder)
{
    // Dot files are excluded before the name test. The cutoff is six hours before now: at a 10:00
    // start, a file modified at 03:59 is removed and one modified at 04:00 is kept.
    StaleFiles::removeOwn(temporaryFolder, now.addSecs(-orphanAgeSeconds),
                          [](const char *name) { return name[0] != '.' && isOrphanedUploadBody(name); });
}

void StartupMaintenance::cleanupStaleTemporaries(const QDateTime &now, const QString &dataFolder)
{
    const auto isTemporary = [](const char *name) { return AtomicFile::isTemporaryName(QFile::decodeName(name)); };
    StaleFiles::removeOwn(dataFolder, now.addSecs(-staleTemporaryAgeSeconds), isTemporary);
    // Paid answers wait there: a link in its place leads somewhere that is not ours to sweep.
    StaleFiles::removeOwn(inFolder(dataFolder, Persistence::pendingResultsName()), now.addSecs(-staleStagingTemporaryAgeSeconds),
                          isTemporary, StaleFiles::FolderLink::refused);
}

QCoro::Task<bool> StartupMaintenance::performStartupMaintenance(StartupMaintenanceLocations locations)
{
    // The locations are captured by value, so the lambda holds its own copies while it runs on the
    // background thread.
    auto work = [locations] {
        const bool libraryChanged = migrateSandboxedDataIfNeeded(locations);
        // One UTC time is taken after the unification, so both sweeps measure their cutoffs from
        // the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        cleanupOrphanedArtifacts(now, locations.temporaryFolder);
        cleanupStaleTemporaries(now, locations.dataFolder);
        return libraryChanged;
    };
    co_return co_await runInBackground(work);
}

} // namespace lumerant
