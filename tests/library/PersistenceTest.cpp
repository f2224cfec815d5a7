/*
 * Tests Persistence, which keeps each named document in a data folder beside a twin named by
 * backupName and guards both files. Routine writes create the twin only when none exists, while
 * rotating saves move the current document into it. Loads fall back to the twin and set aside a
 * document that fails to decode under a quarantine name that never replaces a file. Links,
 * folders, pipes and oversized files are neither read nor written through, and the same layer
 * restores the saved output location from a bookmark or a stored path.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "library/Persistence.h"
#include "library/SecurityScopedAccess.h"
#include "model/PromptPreset.h"
#include "model/SavedOutputLocation.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

using Presets = QList<PromptPreset>;

// QCoro::waitFor needs a default-constructible value, which a result is not.
template <typename T>
QCoro::Task<std::optional<T>> asOptional(QCoro::Task<T> task)
{
    co_return co_await task;
}

Presets presets(const char *name)
{
    // One preset with a fresh UUID, so every call yields a value unequal to the others.
    return {PromptPreset{QUuid::createUuid(), QString::fromLatin1(name), QStringLiteral("prompt")}};
}

// A real data folder in a temporary directory; the folder itself is not created up front, so tests
// can see when the file layer makes it.
class PersistenceTest : public ::testing::Test
{
protected:
    QString dataFolder() const { return m_root.filePath(QStringLiteral("data")); }
    QString path(const QString &name) const { return dataFolder() + u'/' + name; }
    QString document() const { return path(name); }
    QString twin() const { return path(Persistence::backupName(name)); }

    void writeRaw(const QString &file, const QByteArray &content) const
    {
        // Creates the data folder first, because tests write raw files before Persistence ever
        // has.
        QDir().mkpath(dataFolder());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(content), content.size());
    }
    void writeDocument(const QString &file, const Presets &value) const { writeRaw(file, encodeJson(value)); }
    QByteArray readRaw(const QString &file) const { return test::readFile(file); }
    // QFileInfo::exists follows links and is false for a dangling one, so isSymLink is checked as
    // well.
    bool exists(const QString &file) const { return QFileInfo(file).exists() || QFileInfo(file).isSymLink(); }
    QStringList quarantined() const
    {
        // Lists the quarantined copies of the presets document by their corrupt-name pattern.
        return QDir(dataFolder()).entryList({QStringLiteral("presets.corrupt-*.json")}, QDir::Files | QDir::Hidden);
    }
    QStringList entries() const
    {
        return QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The document's name holds something that is no regular file: it is read from neither, the
    // twin answers for it, and no write goes through.
    void expectRefusedWithTheTwinStandingIn() const
    {
        const auto refused = persistence.loadThrowing<Presets>(name);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().readError(), PersistedFileReadError::unsupportedFile);
        const Presets x = presets("X");
        writeDocument(twin(), x);
        EXPECT_EQ(persistence.loadThrowing<Presets>(name).value(), x);

        // The unary plus turns each capture-free lambda into a plain function pointer, so both
        // share one type and fit one initializer list.
        for (const auto &write : {+[](const Persistence &p, const QString &n) { return p.writeEncodedData("[]", n); },
                                  +[](const Persistence &p, const QString &n) { return p.saveThrowing(Presets{}, n); }}) {
            const auto written = write(persistence, name);
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().writeError(), PersistedFileWriteError::unsupportedDestination);
        }
    }

    QTemporaryDir m_root;
    // persistence is built from dataFolder(), which reads m_root, so m_root must be declared
    // before it.
    Persistence persistence{dataFolder()};
    const QString name = Persistence::presetsName();
};

TEST_F(PersistenceTest, NamesOfTheDataFolder)
{
    EXPECT_EQ(Persistence::activeSnapshotName(LumerantWorkflow::faceSwap), QStringLiteral("active-faceSwap.json"));
    EXPECT_EQ(Persistence::draftName(LumerantWorkflow::productModel), QStringLiteral("draft-productModel-v1.json"));
    EXPECT_EQ(Persistence::backupName(QStringLiteral("history.json")), QStringLiteral("history.json.backup"));
    EXPECT_EQ(Persistence::quarantineName(QStringLiteral("draft-faceSwap-v1.json"), 1'714'566'896),
              QStringLiteral("draft-faceSwap-v1.corrupt-1714566896.json"));
    // The base path is standardised, so "/a/./b/../c" becomes "/a/c"; the default base ends in a
    // fixed folder name.
    EXPECT_EQ(Persistence(QStringLiteral("/a/./b/../c")).base(), QStringLiteral("/a/c"));
    EXPECT_TRUE(Persistence().base().endsWith(QStringLiteral("/Lumerant")));
}

TEST_F(PersistenceTest, RoutineWritesKeepTheFirstTwinAndLeaveNoTemporaryFiles)
{
    const Presets a = presets("A"), b = presets("B"), c = presets("C");
    // Of three routine writes only the first makes the twin; later ones leave it alone, and no
    // temporary file remains.
    for (const Presets &value : {a, b, c})
        ASSERT_TRUE(persistence.writeEncodedData(encodeJson(value), name).ok());
    EXPECT_EQ(readRaw(document()), encodeJson(c));
    EXPECT_EQ(readRaw(twin()), encodeJson(a));
    EXPECT_EQ(entries(), (QStringList{name, Persistence::backupName(name)}));

    // With the twin gone, the next routine write makes it again from its own value.
    ASSERT_TRUE(QFile::remove(twin()));
    ASSERT_TRUE(persistence.writeEncodedData(encodeJson(b), name).ok());
    EXPECT_EQ(readRaw(twin()), encodeJson(b));
}

TEST_F(PersistenceTest, RotatingSaveMovesTheCurrentDocumentIntoTheTwin)
{
    const Presets a = presets("A"), b = presets("B"), x = presets("X");
    // With neither document nor twin, the save writes the twin from the new value as well.
    ASSERT_TRUE(persistence.saveThrowing(b, name).ok());
    EXPECT_EQ(readRaw(twin()), encodeJson(b));

    writeDocument(document(), a);
    writeDocument(twin(), x);
    // Document a and twin x: the save moves a into the twin and writes b as the document.
    ASSERT_TRUE(persistence.saveThrowing(b, name).ok());
    EXPECT_EQ(readRaw(document()), encodeJson(b));
    EXPECT_EQ(readRaw(twin()), encodeJson(a));

    // Without a document there is nothing to rotate, so the existing twin x is kept.
    ASSERT_TRUE(QFile::remove(document()));
    writeDocument(twin(), x);
    ASSERT_TRUE(persistence.saveThrowing(b, name).ok());
    EXPECT_EQ(readRaw(document()), encodeJson(b));
    EXPECT_EQ(readRaw(twin()), encodeJson(x));
}

TEST_F(PersistenceTest, MissingDocumentLoadsTheTwinWithoutRecreatingTheDocument)
{
    const Presets x = presets("X");
    writeDocument(twin(), x);
    const auto loaded = persistence.loadThrowing<Presets>(name);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value(), x);
    EXPECT_FALSE(exists(document()));

    // With neither document nor twin the load reports unsupportedFile.
    const auto nothing = persistence.loadThrowing<Presets>(Persistence::historyName());
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error().readError(), PersistedFileReadError::unsupportedFile);
}

TEST_F(PersistenceTest, SymbolicLinksAreNeitherReadNorWrittenThrough)
{
    const Presets target = presets("target");
    const QString outside = m_root.filePath(QStringLiteral("outside.json"));
    writeDocument(outside, target);
    ASSERT_TRUE(QFile::link(outside, document()));

    ASSERT_NO_FATAL_FAILURE(expectRefusedWithTheTwinStandingIn());
    EXPECT_EQ(readRaw(outside), encodeJson(target));
    EXPECT_TRUE(QFileInfo(document()).isSymLink());

    const QString folderName = Persistence::historyName();
    QDir().mkpath(path(folderName));
    // A folder at the name is refused for writing with a fixed message.
    const auto onFolder = persistence.writeEncodedData("[]", folderName);
    ASSERT_FALSE(onFolder.ok());
    EXPECT_EQ(onFolder.error().localizedDescription(), QStringLiteral("The persistence destination is not a regular file."));
}

struct WrongTypeRow
{
    const char *name;
    // Builds the wrong kind of entry at the document path; outside is used only as the dangling
    // link's target.
    void (*make)(const QString &document, const QString &outside);
};

class PersistenceWrongType : public PersistenceTest, public ::testing::WithParamInterface<WrongTypeRow>
{
};

// A document that is no regular file is neither read (a pipe would block the read) nor written
// through, nor quarantined; the twin stands in for it.
TEST_P(PersistenceWrongType, IsRefusedLeftInPlaceAndReplacedByTheTwin)
{
    const QString outside = m_root.filePath(QStringLiteral("elsewhere.json"));
    QDir().mkpath(dataFolder());
    GetParam().make(document(), outside);
    // The kind is taken before and compared after, showing the refusal left the entry untouched.
    const PersistedFileKind before = Persistence::persistedFileKind(document());

    ASSERT_NO_FATAL_FAILURE(expectRefusedWithTheTwinStandingIn());
    EXPECT_EQ(Persistence::persistedFileKind(document()), before);
    // The dangling link's target must not have been created by any write.
    EXPECT_FALSE(exists(outside));
    EXPECT_TRUE(quarantined().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PersistenceWrongType,
    ::testing::Values(
        WrongTypeRow{"danglingLink", [](const QString &document, const QString &outside) { QFile::link(outside, document); }},
        WrongTypeRow{"folder", [](const QString &document, const QString &) { QDir().mkpath(document); }},
        WrongTypeRow{"pipe",
                     [](const QString &document, const QString &) { ::mkfifo(QFile::encodeName(document).constData(), 0600); }}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(PersistenceTest, RotatingSaveReplacesALinkedTwinWithoutWritingThroughIt)
{
    const QString outside = m_root.filePath(QStringLiteral("outside.json"));
    writeRaw(outside, "untouched");
    const Presets a = presets("A"), b = presets("B");
    writeDocument(document(), a);
    ASSERT_TRUE(QFile::link(outside, twin()));
    // The twin links outside the folder: the rotating save replaces the link with a regular file
    // holding a, and the linked file keeps its content.
    ASSERT_TRUE(persistence.saveThrowing(b, name).ok());
    EXPECT_EQ(readRaw(outside), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(twin()).isSymLink());
    EXPECT_EQ(readRaw(twin()), encodeJson(a));

    // A dangling twin link does not exist for the final copy, which must then fail rather than
    // create the link's target.
    const QString target = m_root.filePath(QStringLiteral("target.json"));
    ASSERT_TRUE(QFile::remove(document()));
    ASSERT_TRUE(QFile::remove(twin()));
    ASSERT_TRUE(QFile::link(target, twin()));
    EXPECT_FALSE(persistence.saveThrowing(b, name).ok());
    EXPECT_EQ(readRaw(document()), encodeJson(b));
    EXPECT_FALSE(exists(target));
    EXPECT_TRUE(QFileInfo(twin()).isSymLink());
}

TEST_F(PersistenceTest, QuarantineNeverReplacesAnExistingFile)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList taken;
    // Quarantine names are taken for every second from now to 65 seconds later, covering whatever
    // second the load picks while the test runs.
    for (qint64 second = now; second <= now + 65; ++second) {
        taken.append(path(Persistence::quarantineName(name, second)));
        writeRaw(taken.last(), "earlier quarantine");
    }
    writeRaw(document(), "broken");
    // The load still reports a decoding error, but with no free quarantine name it leaves the
    // broken document and every earlier copy as they were.
    EXPECT_TRUE(persistence.loadThrowing<Presets>(name).error().decodingError().has_value());
    for (const QString &file : taken)
        EXPECT_EQ(readRaw(file), QByteArray("earlier quarantine"));
    EXPECT_EQ(readRaw(document()), QByteArray("broken"));
}

TEST_F(PersistenceTest, TwinThatIsALinkIsLeftAlone)
{
    const QString outside = m_root.filePath(QStringLiteral("outside.json"));
    writeRaw(outside, "untouched");
    ASSERT_TRUE(QFile::link(outside, twin()));
    // Unlike a rotating save, a routine write leaves an existing twin alone even when it is a
    // link.
    ASSERT_TRUE(persistence.writeEncodedData(encodeJson(presets("A")), name).ok());
    EXPECT_EQ(readRaw(outside), QByteArray("untouched"));
    EXPECT_TRUE(QFileInfo(twin()).isSymLink());
}

TEST_F(PersistenceTest, SizeCapIsInclusive)
{
    // Builds a JSON array exactly size bytes long: size 5 gives "[", three spaces and "]".
    const auto document = [](qint64 size) { return '[' + QByteArray(size - 2, ' ') + ']'; };
    const qint64 cap = Persistence::maximumDocumentBytes;

    // One byte over the cap is refused before the data folder is even created.
    const auto tooBig = persistence.writeEncodedData(document(cap + 1), name);
    ASSERT_FALSE(tooBig.ok());
    EXPECT_EQ(tooBig.error().writeError(), PersistedFileWriteError::encodedValueTooLarge);
    EXPECT_EQ(tooBig.error().localizedDescription(), QStringLiteral("The persistence value exceeds the safe size limit."));
    EXPECT_FALSE(QFileInfo::exists(dataFolder()));

    // Exactly the cap is accepted and decodes as an empty list.
    ASSERT_TRUE(persistence.writeEncodedData(document(cap), name).ok());
    const auto loaded = persistence.loadThrowing<Presets>(name);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded.value().isEmpty());

    // That write also made the twin, which is removed so it cannot stand in for the oversized
    // document.
    ASSERT_TRUE(QFile::remove(twin()));
    writeRaw(this->document(), document(cap + 1));
    const auto oversized = persistence.loadThrowing<Presets>(name);
    ASSERT_FALSE(oversized.ok());
    EXPECT_EQ(oversized.error().readError(), PersistedFileReadError::fileTooLarge);
    // A file that is too large is not read, so it is neither decoded nor quarantined.
    EXPECT_TRUE(quarantined().isEmpty());
    EXPECT_FALSE(persistence.hasBoundedRegularFile(name));

    // Writing over an oversized document is refused as well.
    const auto overwrite = persistence.writeEncodedData("[]", name);
    ASSERT_FALSE(overwrite.ok());
    EXPECT_EQ(overwrite.error().writeError(), PersistedFileWriteError::destinationTooLarge);

    const Presets x = presets("X");
    // A good twin still answers for the oversized document.
    writeDocument(twin(), x);
    EXPECT_EQ(persistence.loadThrowing<Presets>(name).value(), x);
}

struct BrokenDocument
{
    const char *name;
    QByteArray content;
};

class PersistenceQuarantine : public PersistenceTest, public ::testing::WithParamInterface<BrokenDocument>
{
};

TEST_P(PersistenceQuarantine, UndecodableDocumentIsMovedAsideUnlessTheTwinHelps)
{
    const QByteArray broken = GetParam().content;
    writeRaw(document(), broken);
    // Both document and twin are broken, so the twin cannot help.
    writeRaw(twin(), "{\"truncated");
    const auto failed = persistence.loadThrowing<Presets>(name);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().decodingError().has_value());
    // The broken document moves to one quarantine file with identical bytes, and the broken twin
    // stays.
    EXPECT_FALSE(exists(document()));
    ASSERT_EQ(quarantined().size(), 1);
    EXPECT_EQ(readRaw(path(quarantined().first())), broken);
    EXPECT_TRUE(exists(twin()));

    // With the document gone and only the undecodable twin left, the next load reports
    // unsupportedFile.
    const auto again = persistence.loadThrowing<Presets>(name);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().readError(), PersistedFileReadError::unsupportedFile);

    // The twin stands in, and the document is set aside all the same: the twin holds an older
    // state, and the next write must not replace what the document still holds.
    const Presets x = presets("X");
    writeRaw(document(), broken);
    writeDocument(twin(), x);
    PersistenceLoadReport report;
    // The report records that the value came from the twin and names the file the document was set
    // aside as.
    EXPECT_EQ(persistence.loadThrowing<Presets>(name, &report).value(), x);
    EXPECT_TRUE(report.restoredFromTwin);
    ASSERT_TRUE(report.setAsideAs.has_value());
    EXPECT_EQ(readRaw(path(*report.setAsideAs)), broken);
    EXPECT_FALSE(exists(document()));
    EXPECT_EQ(readRaw(twin()), encodeJson(x));
}

// A record whose decoding gives a good document the name, as a write racing the load would.
struct RacedRecord
{
    // Static so the test can hand over the path and read back whether the swap ran, since readJson
    // has no other way in.
    static inline QString documentPath;
    static inline bool raced = false;

    static RacedRecord readJson(JsonReader &reader)
    {
        // exchange lets the swap happen only on the first decoded record.
        if (!std::exchange(raced, true)) {
            const QString fresh = documentPath + QStringLiteral(".fresh");
            EXPECT_TRUE(test::writeFile(fresh, "[]"));
            // rename replaces the document with a good one while the load still holds the bytes it
            // read.
            EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(documentPath).constData()), 0);
        }
        // The key is absent, so decoding fails right after the swap.
        reader.required<QString>("absent");
        return {};
    }
    void writeJson(JsonWriter &) const {}
};

TEST_F(PersistenceTest, OnlyTheFileThatWasReadIsQuarantined)
{
    writeRaw(document(), "[{}]");
    RacedRecord::documentPath = document();
    RacedRecord::raced = false;
    const auto loaded = persistence.loadThrowing<QList<RacedRecord>>(name);
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(RacedRecord::raced);
    // The load fails on what it read, but the file now at the name was never read, so it is kept
    // and nothing is quarantined.
    EXPECT_EQ(readRaw(document()), QByteArray("[]"));
    EXPECT_TRUE(quarantined().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, PersistenceQuarantine,
                         ::testing::Values(BrokenDocument{"truncated", "[{\"id\":\"0B5E2C1A-9F3D"},
                                           BrokenDocument{"wrongType", "{\"id\":1}"},
                                           BrokenDocument{"wrongFieldType", "[{\"id\":1,\"name\":\"n\",\"prompt\":\"p\"}]"},
                                           BrokenDocument{"empty", ""},
                                           BrokenDocument{"notUtf8", "[\"\xff\xfe\"]"}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PersistenceTest, ClearRemovesDocumentThenTwin)
{
    // Clearing with nothing stored succeeds without creating the data folder.
    ASSERT_TRUE(persistence.clearThrowing(name).ok());
    EXPECT_FALSE(QFileInfo::exists(dataFolder()));

    ASSERT_TRUE(persistence.writeEncodedData("[]", name).ok());
    // After a write, both document and twin are removed, leaving the folder empty.
    ASSERT_TRUE(persistence.clearThrowing(name).ok());
    EXPECT_TRUE(entries().isEmpty());

    // A document that cannot be removed stops the clear before the twin is touched.
    QDir().mkpath(document());
    writeRaw(twin(), "[]");
    EXPECT_FALSE(persistence.clearThrowing(name).ok());
    EXPECT_TRUE(exists(twin()));
}

TEST_F(PersistenceTest, RestorableTestReadsNothing)
{
    // The check looks only at the kind and size of the files, not their content, so empty and
    // garbage documents pass.
    EXPECT_FALSE(persistence.hasBoundedRegularFile(name));
    writeRaw(document(), "");
    EXPECT_TRUE(persistence.hasBoundedRegularFile(name));
    writeRaw(document(), "garbage");
    EXPECT_TRUE(persistence.hasBoundedRegularFile(name));

    ASSERT_TRUE(QFile::remove(document()));
    writeRaw(twin(), "[]");
    // A regular twin alone is enough.
    EXPECT_TRUE(persistence.hasBoundedRegularFile(name));

    const QString outside = m_root.filePath(QStringLiteral("outside.json"));
    writeRaw(outside, "[]");
    ASSERT_TRUE(QFile::remove(twin()));
    ASSERT_TRUE(QFile::link(outside, document()));
    ASSERT_TRUE(QFile::link(outside, twin()));
    // When both names are links, neither counts.
    EXPECT_FALSE(persistence.hasBoundedRegularFile(name));
}

TEST_F(PersistenceTest, ProbeDoesNotFollowTheFinalLink)
{
    using Kind = PersistedFileKind::Kind;
    writeRaw(document(), "12345");
    // A regular file reports its size, five bytes here.
    EXPECT_EQ(Persistence::persistedFileKind(document()), (PersistedFileKind{Kind::regularFile, 5}));
    ASSERT_TRUE(QFile::link(document(), twin()));
    // The twin link is reported as a link, not as the file it points to.
    EXPECT_EQ(Persistence::persistedFileKind(twin()).kind, Kind::symbolicLink);
    EXPECT_EQ(Persistence::persistedFileKind(dataFolder()).kind, Kind::otherType);
    EXPECT_EQ(Persistence::persistedFileKind(path(QStringLiteral("none"))).kind, Kind::missing);
    // A non-local URL reports otherType, while a file URL is probed like its path.
    EXPECT_EQ(Persistence::persistedFileKind(QUrl(QStringLiteral("https://example.com/a.json"))).kind, Kind::otherType);
    EXPECT_EQ(Persistence::persistedFileKind(QUrl::fromLocalFile(document())).kind, Kind::regularFile);
}

TEST_F(PersistenceTest, ProbeOfAnUnreadableFolderIsInaccessible)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const QString locked = m_root.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // With every permission bit cleared the folder cannot be searched, so a file inside it is
    // inaccessible rather than missing.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions{}));
    EXPECT_EQ(Persistence::persistedFileKind(locked + QStringLiteral("/file.json")).kind,
              PersistedFileKind::Kind::inaccessible);
    // Permissions are restored so the temporary directory can be deleted.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class OutputLocationTest : public PersistenceTest
{
protected:
    QString folder(const QString &where) const
    {
        // Creates the folder and returns its canonical path, the form the loaded URLs are compared
        // with.
        QDir().mkpath(where);
        return QDir(where).canonicalPath();
    }
    void save(const QString &storedPath, const QByteArray &bookmark) const
    {
        ASSERT_TRUE(persistence.writeEncodedData(encodeJson(SavedOutputLocation{storedPath, bookmark}),
                                                 Persistence::outputLocationName())
                        .ok());
    }
    QByteArray bookmarkOf(const QString &where) const
    {
        // Takes the first bookmark, or an empty byte array when none could be made.
        return SecurityScopedAccess::bookmarks({QUrl::fromLocalFile(where)}).value(0);
    }
};

TEST_F(OutputLocationTest, BookmarkFirstThenStoredPath)
{
    // Nothing saved yet gives no location.
    EXPECT_EQ(persistence.loadOutputLocation(), std::nullopt);

    const QString chosen = folder(m_root.filePath(QStringLiteral("chosen")));
    const QString stored = folder(m_root.filePath(QStringLiteral("stored")));
    save(stored, bookmarkOf(chosen));
    // A valid bookmark wins over the stored path.
    EXPECT_EQ(persistence.loadOutputLocation(), QUrl::fromLocalFile(chosen));

    save(stored, QByteArray("not a bookmark"));
    // A bookmark that does not resolve falls back to the stored path, in the background variant
    // too.
    EXPECT_EQ(persistence.loadOutputLocation(), QUrl::fromLocalFile(stored));
    EXPECT_EQ(QCoro::waitFor(Persistence::loadOutputLocationInBackground(persistence)), QUrl::fromLocalFile(stored));

    save(m_root.filePath(QStringLiteral("missing")), QByteArray("not a bookmark"));
    // With neither a usable bookmark nor an existing stored path there is no location.
    EXPECT_EQ(persistence.loadOutputLocation(), std::nullopt);
}

TEST_F(OutputLocationTest, BookmarkIntoTheTrashIsRefusedEvenWithASafeStoredPath)
{
    // The folder is made under the generic data location's Trash/files, which the trash check
    // recognises.
    const QString trash = folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                 + QStringLiteral("/Trash/files/output"));
    const QString stored = folder(m_root.filePath(QStringLiteral("stored")));
    save(stored, bookmarkOf(trash));
    // A bookmark resolving into the trash yields no location, with no fallback to the safe stored
    // path.
    EXPECT_EQ(persistence.loadOutputLocation(), std::nullopt);
}

TEST_F(PersistenceTest, LoadsInTheBackground)
{
    const Presets a = presets("A");
    ASSERT_TRUE(persistence.writeEncodedData(encodeJson(a), name).ok());
    // Waits for the background load on the current thread, then unwraps the optional before
    // checking the result.
    const auto loaded = QCoro::waitFor(asOptional(Persistence::loadInBackground<Presets>(persistence, name)));
    ASSERT_TRUE(loaded.has_value() && loaded->ok());
    EXPECT_EQ(loaded->value(), a);
}

} // namespace
