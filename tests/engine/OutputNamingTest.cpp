/*
 * Tests how the engine names, reserves, stages and commits output files, each over a product-model
 * engine whose output folder is confirmed under the fixture's temporary root. Jobs are placed
 * straight into the engine with BatchViewModelTestAccess::setJobs. reserveWaitingOutputs then
 * gives each waiting job a path and a reservation file beside it. stageResult writes answer bytes
 * under the staging folder, and commitStagedResult moves them to the reserved name. The cases
 * cover name patterns per job kind, numbering past existing files, undoing a failed pass, refusing
 * places outside the output folder, and links that are resolved or never followed.
 */
#include <QFileInfo>

#include "engine/EngineTestSupport.h"
#include "library/OutputFileCoordinator.h"

namespace lumerant::test {
namespace {

// Each test starts from an engine that already has its output folder, chosen through the scripted
// panel as a user would; a failed choice shows up as chooseOutput's own assertion.
class OutputNamingTest : public EngineFixture
{
protected:
    OutputNamingTest()
    {
        m_engine = makeEngine(LumerantWorkflow::productModel);
        chooseOutput(*m_engine, outputPath());
    }

    // The source under /photos need not exist: only its stem reaches the name, as in
    // shoe_GENERAL_AI_01.jpg. The settings come from the engine, so the job carries the engine's
    // workflow, and a platform with a shot adds a platform folder and a shot label.
    ImageJob sourceJob(const QString &stem, std::optional<CommercePlatform> platform = std::nullopt,
                       std::optional<SuiteShot> shot = std::nullopt)
    {
        ImageJob job = makeJob(QStringLiteral("/photos/") + stem + QStringLiteral(".jpg"));
        job.platform = platform;
        job.suiteShot = shot;
        job.generationSettings = m_engine->captureGenerationSettings();
        return job;
    }

    // Reservation writes outputPath into the engine's copy of the job, not the test's, so the copy
    // is found by id; an empty string means no such job or no path yet.
    QString reserved(const ImageJob &job) const
    {
        const auto it = std::find_if(m_engine->jobs().begin(), m_engine->jobs().end(), [&job](const ImageJob &j) { return j.id == job.id; });
        return it != m_engine->jobs().end() ? it->outputPath.value_or(QString()) : QString();
    }

    QString relative(const QString &path) const { return QDir(outputPath()).relativeFilePath(path); }

    QByteArray png() const { return encodedImage(QSize(8, 8), "png"); }

    std::unique_ptr<BatchViewModel> m_engine;
};

struct NamingCase
{
    const char *name;
    ImageJob job;
    const char *expected;
};

// All rows go through one pass, so numbers in a shared folder follow each other: the prompt-only
// workflow row gets FREE_02 because the free prompt-only row took FREE_01 in the same date folder
// 250102.
TEST_F(OutputNamingTest, NamesFollowTheJobKind)
{
    ImageJob hero = sourceJob(QStringLiteral("shoe.front"), CommercePlatform::amazon, SuiteShot::hero);
    ImageJob plain = sourceJob(QStringLiteral("shoe"));
    ImageJob anime = makeJob(ImageJob::promptOnlySourcePath);
    anime.outputFormat = ImageOutputFormat::png;
    anime.outputDateFolder = QStringLiteral("250102");
    anime.generationSettings = GenerationSettingsSnapshot{};
    anime.generationSettings->mode = GenerationMode::anime;
    // The free job starts as a copy of the anime one and needs its own id, or reserved() would
    // find the anime job for both rows.
    ImageJob free = anime;
    free.id = QUuid::createUuid();
    // With no output format the name falls back to .jpg, while the anime row's png format gives
    // .png.
    free.outputFormat.reset();
    free.generationSettings->mode = GenerationMode::free;
    // A job of the prompt-only workflow is named as one even with a real source path.
    ImageJob promptWorkflow = sourceJob(QStringLiteral("ignored"));
    promptWorkflow.generationSettings->workflow = LumerantWorkflow::promptOnly;
    promptWorkflow.outputDateFolder = QStringLiteral("250102");
    const QList<NamingCase> cases{
        {"suite shot", hero, "AI_OUTPUT/AMAZON/shoe.front/shoe.front_AMAZON_HERO_01.jpg"},
        {"plain source", plain, "AI_OUTPUT/GENERAL/shoe/shoe_GENERAL_AI_01.jpg"},
        {"prompt-only anime", anime, "AI_GENERATED/250102/AI_GEN_ANIME_01.png"},
        {"prompt-only free", free, "AI_GENERATED/250102/AI_GEN_FREE_01.jpg"},
        {"prompt-only workflow", promptWorkflow, "AI_GENERATED/250102/AI_GEN_FREE_02.jpg"},
    };
    QList<ImageJob> jobs;
    for (const NamingCase &row : cases)
        jobs.append(row.job);
    BatchViewModelTestAccess::setJobs(*m_engine, jobs);
    ASSERT_TRUE(m_engine->reserveWaitingOutputs().ok());
    for (const NamingCase &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(relative(reserved(row.job)), QString::fromUtf8(row.expected));
        EXPECT_TRUE(QFileInfo::exists(OutputFileCoordinator::reservationPath(reserved(row.job))));
    }
}

// Files 01, 03, 04 and 05 already exist, so numbering goes on from the highest, 05: the gap at 02
// is never filled, the first waiting job gets 06, the second 07, and the completed job between
// them gets nothing.
TEST_F(OutputNamingTest, NumbersContinueAboveTheHighestPresent)
{
    const QString folder = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/shoe");
    QDir().mkpath(folder);
    for (int n : {1, 3, 4, 5})
        writeFile(folder + QStringLiteral("/shoe_GENERAL_AI_%1.jpg").arg(n, 2, 10, QLatin1Char('0')), "x");
    const ImageJob first = sourceJob(QStringLiteral("shoe"));
    const ImageJob second = sourceJob(QStringLiteral("shoe"));
    ImageJob done = sourceJob(QStringLiteral("shoe"));
    done.status = JobStatus::completed;
    BatchViewModelTestAccess::setJobs(*m_engine, {first, done, second});
    ASSERT_TRUE(m_engine->reserveWaitingOutputs().ok());
    EXPECT_EQ(QFileInfo(reserved(first)).fileName(), QStringLiteral("shoe_GENERAL_AI_06.jpg"));
    EXPECT_EQ(QFileInfo(reserved(second)).fileName(), QStringLiteral("shoe_GENERAL_AI_07.jpg"));
    EXPECT_TRUE(reserved(done).isEmpty());
}

// The first pass reserves a name for "a" alone, so the failing pass below must keep that one and
// drop only what it claims itself.
TEST_F(OutputNamingTest, AFailedReservationPassReleasesWhatItClaimed)
{
    ImageJob earlier = sourceJob(QStringLiteral("a"));
    BatchViewModelTestAccess::setJobs(*m_engine, {earlier});
    ASSERT_TRUE(m_engine->reserveWaitingOutputs().ok());
    const QString earlierPath = reserved(earlier);

    // The third job's folder cannot be made: a file stands where it belongs.
    QDir().mkpath(outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL"));
    // A plain file named c where the folder for "c" should go makes the fourth job fail after b
    // and b2 have already claimed names.
    writeFile(outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/c"), "in the way");
    QList<ImageJob> jobs{m_engine->jobs().first(), sourceJob(QStringLiteral("b")), sourceJob(QStringLiteral("b2")),
                         sourceJob(QStringLiteral("c")), sourceJob(QStringLiteral("d"))};
    BatchViewModelTestAccess::setJobs(*m_engine, jobs);
    const Result<void, AppError> result = m_engine->reserveWaitingOutputs();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), AppError::Kind::outputUnavailable);
    // After the failure the job list is exactly what was set, b's folder holds no reservation
    // file, and only the earlier reservation is still held.
    EXPECT_EQ(m_engine->jobs(), jobs);
    EXPECT_EQ(m_engine->reservedOutputPaths(), QSet<QString>{earlierPath});
    EXPECT_TRUE(QFileInfo::exists(OutputFileCoordinator::reservationPath(earlierPath)));
    EXPECT_TRUE(QDir(outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/b")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(OutputNamingTest, CommitNeverOverwritesAndRecognisesItsOwnBytes)
{
    ImageJob job = sourceJob(QStringLiteral("shoe"));
    BatchViewModelTestAccess::setJobs(*m_engine, {job});
    ASSERT_TRUE(m_engine->reserveWaitingOutputs().ok());
    job = m_engine->jobs().first();
    // The staged copy lands in the staging folder under a name that starts with the job id,
    // without braces and in upper case.
    const Result<QUrl, OutputCommitError> staged = m_engine->stageResult(png(), job);
    ASSERT_TRUE(staged.ok());
    EXPECT_TRUE(staged.value().toLocalFile().startsWith(stagingPath() + u'/' + job.id.toString(QUuid::WithoutBraces).toUpper()));

    // Someone else took the reserved name meanwhile: the commit moves on to the next number.
    const QString taken = *job.outputPath;
    // Dropping the reservation and writing a foreign file on the reserved name stands for another
    // program taking it; the commit must then pick 02 and leave the foreign bytes alone.
    QFile::remove(OutputFileCoordinator::reservationPath(taken));
    writeFile(taken, "foreign");
    const Result<QUrl, OutputCommitError> committed = m_engine->commitStagedResult(staged.value(), job);
    ASSERT_TRUE(committed.ok());
    EXPECT_EQ(QFileInfo(committed.value().toLocalFile()).fileName(), QStringLiteral("shoe_GENERAL_AI_02.jpg"));
    EXPECT_EQ(readFile(taken), QByteArray("foreign"));
    EXPECT_EQ(readFile(committed.value().toLocalFile()), png());
    EXPECT_EQ(reserved(job), committed.value().toLocalFile());

    // Committing the same bytes again (a crash before the snapshot) keeps the one file.
    const Result<QUrl, OutputCommitError> again = m_engine->commitStagedResult(staged.value(), job);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), committed.value());
    EXPECT_EQ(QDir(QFileInfo(taken).path()).entryList(QDir::Files).size(), 2);
}

// Staging takes the bytes as received, before any decode: only nothing at all and more than an
// answer can hold are refused. The conversion after it judges the image.
TEST_F(OutputNamingTest, StagingRefusesOnlyEmptyOrOversizedBytes)
{
    const ImageJob job = sourceJob(QStringLiteral("shoe"));
    // An empty answer is an invalid response; 25,000,001 bytes is expected to be more than an
    // answer may hold. Content that only fails to decode is left to the later conversion.
    const QList<std::pair<QByteArray, AppError::Kind>> cases{
        {QByteArray(), AppError::Kind::invalidResponse},
        {QByteArray(25'000'001, 'x'), AppError::Kind::responseTooLarge},
    };
    for (const auto &[bytes, kind] : cases) {
        const Result<QUrl, OutputCommitError> staged = m_engine->stageResult(bytes, job);
        ASSERT_FALSE(staged.ok());
        EXPECT_EQ(staged.error().appError->kind(), kind);
    }
    // Neither refused answer leaves a staged file behind.
    EXPECT_FALSE(QFileInfo::exists(m_engine->stagedResultURL(job).toLocalFile()));
}

// The output folder is chosen through a symbolic link, and reserved paths must start with the real
// folder, so the link is resolved once, when the path is made.
TEST_F(OutputNamingTest, LinksInsideTheOutputFolderAreResolvedAndEscapesRefused)
{
    const QString real = m_root.path() + QStringLiteral("/real-output");
    QDir().mkpath(real);
    QFile::link(real, m_root.path() + QStringLiteral("/linked-output"));
    const auto linked = makeEngine(LumerantWorkflow::faceSwap);
    chooseOutput(*linked, m_root.path() + QStringLiteral("/linked-output"));
    ImageJob job = sourceJob(QStringLiteral("shoe"));
    BatchViewModelTestAccess::setJobs(*linked, {job});
    ASSERT_TRUE(linked->reserveWaitingOutputs().ok());
    EXPECT_TRUE(linked->jobs().first().outputPath->startsWith(real + QStringLiteral("/AI_OUTPUT/")));

    const QString elsewhere = m_root.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    QDir().mkpath(outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL"));
    // A link inside the output tree that points outside it must be refused, not written through.
    QFile::link(elsewhere, outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/escape"));
    const Result<QUrl, AppError> escaped = m_engine->outputURL(sourceJob(QStringLiteral("escape")));
    ASSERT_FALSE(escaped.ok());
    EXPECT_EQ(escaped.error().kind(), AppError::Kind::unsafeOutputLocation);
    // A restored date folder that climbs out of the folder is refused the same way.
    ImageJob climbing = makeJob(ImageJob::promptOnlySourcePath);
    climbing.outputDateFolder = QStringLiteral("../../../elsewhere");
    EXPECT_FALSE(m_engine->outputURL(climbing).ok());
    // Neither refusal may write anything into the folder outside.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A job restored with a path outside the output folder is given a new name under AI_OUTPUT; no
// reservation file appears beside the outside file, and its bytes stay as they were.
TEST_F(OutputNamingTest, RestoredOutputPathsOutsideTheFolderAreNeverUsed)
{
    const QString outside = m_root.path() + QStringLiteral("/precious.jpg");
    writeFile(outside, "keep me");
    ImageJob job = sourceJob(QStringLiteral("shoe"));
    job.outputPath = outside;
    BatchViewModelTestAccess::setJobs(*m_engine, {job});
    ASSERT_TRUE(m_engine->reserveWaitingOutputs().ok());
    EXPECT_TRUE(m_engine->jobs().first().outputPath->startsWith(outputPath() + QStringLiteral("/AI_OUTPUT/")));
    EXPECT_FALSE(QFileInfo::exists(OutputFileCoordinator::reservationPath(outside)));
    EXPECT_EQ(readFile(outside), QByteArray("keep me"));
}

TEST_F(OutputNamingTest, APassCommitsStagedAnswersAndNeverFollowsALink)
{
    ImageJob staged = sourceJob(QStringLiteral("shoe"));
    ImageJob linked = sourceJob(QStringLiteral("boot"));
    BatchViewModelTestAccess::setJobs(*m_engine, {staged, linked});
    // Only the first job has a real staged copy; the second gets a link to an outside file in its
    // staged place, plus a record naming it.
    ASSERT_TRUE(m_engine->stageResult(png(), staged).ok());
    // A link planted where an answer belongs, beside a record that names it, is never followed.
    const QString secret = m_root.path() + QStringLiteral("/secret.png");
    writeFile(secret, png());
    const QString link = m_engine->stagedResultURL(linked).toLocalFile();
    QFile::link(secret, link);
    ASSERT_TRUE(StagedAnswers::writeRecord(dataPath(), StagedAnswer{linked, LumerantWorkflow::productModel, outputPath(), std::nullopt}));

    // The pass commits on its own schedule, so the test waits for the first job's completion
    // instead of checking at once.
    m_engine->commitWaitingAnswers();
    ASSERT_TRUE(waitFor([&] { return m_engine->jobs().first().status == JobStatus::completed; }));
    EXPECT_EQ(readFile(*m_engine->jobs().first().outputPath), png());
    // The linked job stays waiting with no output path: its record was not acted on.
    EXPECT_EQ(m_engine->jobs().last().status, JobStatus::waiting);
    EXPECT_FALSE(m_engine->jobs().last().outputPath);
    // The committed answer's copy and record go; the link stays where it was, untouched.
    EXPECT_TRUE(waitFor([&] { return QDir(stagingPath()).entryList(QDir::Files | QDir::System) == QStringList{QFileInfo(link).fileName()}; }));
    EXPECT_EQ(readFile(secret), png());
    EXPECT_EQ(QDir(outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/shoe")).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/boot")).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace lumerant::test
