#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/EngineTestSupport.h"
#include "engine/StagedAnswers.h"
#include "service/ImageAnswer.h"

namespace lumerant::test {
namespace {

// The file steps of one staged answer: where its record says the bytes are decides what may go.
class StagedAnswerFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_answer.job = makeJob(QStringLiteral("/photos/coat.png"));
        m_answer.job.outputPath = m_folder.path() + QStringLiteral("/coat_01.jpg");
        m_answer.workflow = LumerantWorkflow::faceSwap;
        m_answer.outputFolder = m_folder.path();
        ASSERT_TRUE(StagedAnswers::stage(data(), m_answer, m_bytes));
    }

    QString data() const { return m_folder.path(); }
    QString copy() const { return StagedAnswers::answerPath(data(), m_answer.job); }
    QString record() const { return StagedAnswers::recordPath(data(), m_answer.job.id); }
    // The answer's bytes at their reserved name, as a commit leaves them.
    QString published() const
    {
        EXPECT_TRUE(writeFile(*m_answer.job.outputPath, m_bytes));
        return *m_answer.job.outputPath;
    }

    QTemporaryDir m_folder;
    StagedAnswer m_answer;
    const QByteArray m_bytes = encodedImage(QSize(10, 10), "jpeg");
};

TEST_F(StagedAnswerFilesTest, TheCopyGoesOnlyOnceTheRecordSaysWhereTheBytesAre)
{
    // A record that cannot be written (a folder took its name) keeps the copy and the record as
    // they were: the next try finds the same bytes at the name.
    ASSERT_TRUE(QFile::remove(record()));
    ASSERT_TRUE(QDir().mkdir(record()));
    StagedAnswers::markCommitted(data(), m_answer, published());
    EXPECT_TRUE(StagedAnswers::hasAnswer(data(), m_answer.job)) << "the copy went without a record of the commit";
    ASSERT_TRUE(QDir().rmdir(record()));

    ASSERT_TRUE(StagedAnswers::writeRecord(data(), m_answer));
    const StagedAnswer committed = StagedAnswers::markCommitted(data(), m_answer, published());
    EXPECT_FALSE(QFile::exists(copy()));
    ASSERT_TRUE(StagedAnswers::record(data(), m_answer.job.id));
    EXPECT_EQ(StagedAnswers::record(data(), m_answer.job.id)->committedPath, committed.committedPath);
    StagedAnswers::forget(data(), committed);
    EXPECT_FALSE(QFile::exists(record()));
}

// A kill between the two steps of a commit, or a listing older than the record: nothing goes that
// the files on disk do not show to be redundant.
TEST_F(StagedAnswerFilesTest, ACopyOrRecordGoesOnlyWhenTheFilesShowItRedundant)
{
    StagedAnswer committed = m_answer;
    committed.committedPath = *m_answer.job.outputPath;
    ASSERT_TRUE(StagedAnswers::writeRecord(data(), committed));

    StagedAnswers::forget(data(), committed);
    EXPECT_TRUE(QFile::exists(record())) << "a record went while its copy was there";
    ASSERT_TRUE(writeFile(*committed.committedPath, encodedImage(QSize(11, 11), "jpeg")));
    StagedAnswers::dropCommittedCopy(data(), committed);
    EXPECT_TRUE(QFile::exists(copy())) << "the named file holds other bytes";
    published();
    StagedAnswers::dropCommittedCopy(data(), committed);
    EXPECT_FALSE(QFile::exists(copy()));

    // The record was written anew (a later answer of the job) after the pass read it.
    ASSERT_TRUE(StagedAnswers::stage(data(), m_answer, m_bytes));
    StagedAnswers::forgetUnanswered(data(), m_answer.job.id);
    ASSERT_TRUE(QFile::remove(copy()));
    StagedAnswers::forget(data(), committed);
    EXPECT_TRUE(QFile::exists(record())) << "a record that differs from the one taken went";
    StagedAnswers::forgetUnanswered(data(), m_answer.job.id);
    EXPECT_FALSE(QFile::exists(record()));
}

// A refusal says so in its record before its bytes move, so that a kill between the two leaves a
// record that fails the job; the bytes of every refusal of the job are kept (the user may retry
// it), and the record stays until its refusal is settled.
TEST_F(StagedAnswerFilesTest, ARefusalRecordsItselfFirstAndKeepsEveryRefusedAnswer)
{
    StagedAnswer first = m_answer;
    EXPECT_EQ(StagedAnswers::refuse(data(), first), CommitFault::refused);
    ASSERT_TRUE(StagedAnswers::record(data(), m_answer.job.id));
    EXPECT_TRUE(StagedAnswers::record(data(), m_answer.job.id)->refused);
    EXPECT_FALSE(QFile::exists(copy()));
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(data(), m_answer.job)), m_bytes);
    EXPECT_TRUE(StagedAnswers::hasRefusedBytes(data(), m_answer.job.id));
    StagedAnswers::forgetUnanswered(data(), m_answer.job.id);
    EXPECT_TRUE(QFile::exists(record())) << "a refusal's record went as if nothing was staged";

    const QByteArray again = encodedImage(QSize(12, 12), "jpeg");
    ASSERT_TRUE(StagedAnswers::stage(data(), m_answer, again));
    StagedAnswer second = m_answer;
    EXPECT_EQ(StagedAnswers::refuse(data(), second), CommitFault::refused);
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(data(), m_answer.job)), m_bytes) << "an earlier refusal's bytes were replaced";
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(data(), m_answer.job, 2)), again);

    StagedAnswers::forget(data(), m_answer);
    EXPECT_TRUE(QFile::exists(record())) << "the record went for an answer that is not the refused one";
    StagedAnswers::forget(data(), second);
    EXPECT_FALSE(QFile::exists(record()));
}

// The converted form of an answer may be larger than anything the backend may send (a square cut
// saved as PNG). A kill between its write and its record's leaves it under a record that says
// "received": it is taken as the converted answer it is, not refused.
TEST_F(StagedAnswerFilesTest, AConvertedAnswerPastWhatTheBackendMaySendIsTakenAsItIs)
{
    const QByteArray converted = encode(noise(QSize(3000, 3000)), "png");
    ASSERT_GT(converted.size(), ImageAnswer::maximumImageBytes);
    ASSERT_TRUE(QFile::remove(copy()));
    m_answer.job.outputFormat = ImageOutputFormat::png;
    m_answer.converted = false;
    ASSERT_TRUE(StagedAnswers::writeRecord(data(), m_answer));
    ASSERT_TRUE(writeFile(copy(), converted));
    StagedAnswer answer = m_answer;
    const Result<QByteArray, CommitFault> taken =
        StagedAnswers::convert(data(), answer, {AspectRatioOption::square, ImageOutputFormat::png, ImageOutputQuality::high});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.value(), converted);
    EXPECT_TRUE(answer.converted);
    EXPECT_TRUE(StagedAnswers::answerIsSound(data(), answer));
    ASSERT_TRUE(StagedAnswers::record(data(), m_answer.job.id));
    EXPECT_TRUE(StagedAnswers::record(data(), m_answer.job.id)->converted);
}

} // namespace
} // namespace lumerant::test
