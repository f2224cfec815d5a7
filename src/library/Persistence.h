#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include "base/Background.h"
#include "base/Json.h"
#include "base/Result.h"
#include "library/AtomicFile.h"
#include "library/PersistedFileKind.h"
#include "library/PersistenceError.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// What a load met besides the value it returns.
struct PersistenceLoadReport
{
    // The twin's content was returned in place of a document that exists but could not be used.
    bool restoredFromTwin = false;
    // The name (relative to the data folder) under which the document that could not be used was
    // set aside, so that no later write replaces it.
    std::optional<QString> setAsideAs;
};

// The file layer under every JSON document of the data folder: fixed names, atomic writes with a
// ".backup" twin, a 16 MiB cap, no reading or writing through symbolic links or onto anything but
// a regular file, fallback to the twin when a document cannot be used, and quarantine of a
// document that no longer decodes. A plain value: copies are interchangeable and every operation
// is a synchronous file operation on the calling thread, so owners run them in the background
// (loadInBackground below, PersistenceWriteQueue for writes).
class Persistence
{
public:
    static constexpr qint64 maximumDocumentBytes = persistedDocumentByteLimit;

    // The default data folder, $XDG_DATA_HOME/Lumerant, or the given one; standardised either way.
    explicit Persistence(const std::optional<QString> &baseDirectory = std::nullopt);
    static QString defaultBaseDirectory();

    const QString &base() const { return m_base; }
    QString filePath(const QString &name) const;

    // The documents' names, relative to the data folder.
    static QString historyName();
    static QString presetsName();
    static QString outputLocationName();
    // The folder where paid answers wait to be committed to the output folder.
    static QString pendingResultsName();
    static QString activeSnapshotName(LumerantWorkflow workflow);
    static QString draftName(LumerantWorkflow workflow);
    // The snapshot of the older single-snapshot layout: read, written back only to record the
    // commits of its jobs' answers, and removed once a workflow's own snapshot replaces it.
    static QString legacyActiveSnapshotName();
    // "history.json.backup"
    static QString backupName(const QString &name);
    // "history.corrupt-1714566896.json"
    static QString quarantineName(const QString &name, qint64 secondsSinceEpoch);
    // Moves the file `name` of `folder` to its first free quarantine name, only while the name
    // still leads to `identity`: the new name, or none when the file stays where it is.
    static std::optional<QString> setAside(const QString &folder, const QString &name, const AtomicFile::FileIdentity &identity);

    // Encodes and writes the value, first rotating the current document into the twin, so the
    // twin holds the content from before this save.
    template <typename T>
    Result<void, PersistenceError> saveThrowing(const T &value, const QString &name) const
    {
        return saveEncodedData(encodeJson(value), name);
    }
    // The routine write: replaces the document atomically; creates the twin only when there is
    // none, so the twin keeps the first content until it is removed.
    Result<void, PersistenceError> writeEncodedData(const QByteArray &data, const QString &name) const;

    // The document's value; when the document is unusable, the twin's; when neither is, the
    // document's own failure. A document that was read but does not decode is moved to its
    // quarantine name, also when the twin stands in for it: the twin keeps a document's first
    // content, so the next write would otherwise replace everything saved since by that old copy.
    template <typename T>
    Result<T, PersistenceError> loadThrowing(const QString &name, PersistenceLoadReport *report = nullptr) const
    {
        std::optional<T> value;
        const auto decode = [&value](const QByteArray &bytes) -> std::optional<JsonError> {
            auto decoded = decodeJson<T>(bytes);
            if (!decoded)
                return decoded.error();
            value = std::move(decoded).value();
            return std::nullopt;
        };
        const Result<void, PersistenceError> loaded = loadWith(name, decode, report);
        if (!loaded)
            return loaded.error();
        return std::move(*value);
    }

    // Removes the document, then its twin. A name with neither file succeeds without effect.
    Result<void, PersistenceError> clearThrowing(const QString &name) const;
    // Whether the document or its twin is a regular file within the cap; nothing is read, so an
    // undecodable file counts. Cheap enough for view code.
    bool hasBoundedRegularFile(const QString &name) const;
    // The saved output folder when its bookmark (or else its stored path) still leads to a safe
    // directory; nothing is written and no access is started.
    std::optional<QUrl> loadOutputLocation() const;

    // The loads above on a low-priority background thread, resuming on the caller's thread.
    template <typename T>
    static QCoro::Task<Result<T, PersistenceError>> loadInBackground(Persistence persistence, QString name);
    static QCoro::Task<std::optional<QUrl>> loadOutputLocationInBackground(Persistence persistence);

    static PersistedFileKind persistedFileKind(const QString &path) { return PersistedFileKind::probe(path); }
    static PersistedFileKind persistedFileKind(const QUrl &url) { return PersistedFileKind::probe(url); }

private:
    using Decoder = std::function<std::optional<JsonError>(const QByteArray &)>;

    Result<void, PersistenceError> saveEncodedData(const QByteArray &data, const QString &name) const;
    Result<void, PersistenceError> loadWith(const QString &name, const Decoder &decode,
                                            PersistenceLoadReport *report) const;
    // The document's kind when a write may go ahead: missing or a regular file within the cap.
    Result<PersistedFileKind, PersistenceError> prepareDestination(qint64 dataSize, const QString &name) const;
    Result<void, PersistenceError> copyDocumentToTwin(const QString &name) const;

    QString m_base;
};

template <typename T>
QCoro::Task<Result<T, PersistenceError>> Persistence::loadInBackground(Persistence persistence, QString name)
{
    auto work = [persistence, name] { return persistence.loadThrowing<T>(name); };
    co_return co_await runInBackground(work);
}

} // namespace lumerant
