#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/TestImages.h"
#include "views/history/HistoryThumbnail.h"
#include "views/common/FakeDesktopActions.h"
#include "views/common/PresetsAndHistoryViewSupport.h"
#include "views/common/ViewTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

class HistoryThumbnailTest : public ::testing::Test
{
protected:
    // A PNG of one colour, so the picture shown tells which file it came from.
    QString image(const QString &name, Qt::GlobalColor colour)
    {
        QImage pixels(16, 16, QImage::Format_RGB32);
        pixels.fill(colour);
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(writeFile(path, encode(pixels, "png")));
        return path;
    }

    void show(const QStringList &paths, qint64 expected = 1)
    {
        m_thumbnail.setPaths(paths);
        m_thumbnail.setExpectedCount(expected);
        m_thumbnail.setDesktopActions(&m_desktop);
        settle();
    }

    void settle()
    {
        ASSERT_TRUE(turnUntil([this] { return !m_thumbnail.isLoading(); }));
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_thumbnail.isLoading());
    }

    // The picture matches the badge and the file that open and reveal act on.
    QColor shownColour() const { return m_thumbnail.image().pixelColor(0, 0); }

    QTemporaryDir m_folder;
    FakeDesktopActions m_desktop;
    HistoryThumbnail m_thumbnail;
};

TEST_F(HistoryThumbnailTest, StepsWrapAroundTheFilesThatStillExist)
{
    EXPECT_TRUE(m_thumbnail.isLoading()) << "a new card shows progress, not the placeholder";
    const QString red = image("1.png", Qt::red), green = image("2.png", Qt::green), blue = image("3.png", Qt::blue);
    QFile::remove(green);
    show({red, green, blue});
    EXPECT_EQ(m_thumbnail.availableCount(), 2);
    EXPECT_EQ(m_thumbnail.badgeText(), QStringLiteral("1 / 2"));
    EXPECT_EQ(shownColour(), QColor(Qt::red));

    const struct
    {
        void (HistoryThumbnail::*step)();
        QString preview;
        QString badge;
    } steps[] = {
        {&HistoryThumbnail::next, blue, "2 / 2"},
        {&HistoryThumbnail::next, red, "1 / 2"},
        {&HistoryThumbnail::previous, blue, "2 / 2"},
    };
    for (const auto &step : steps) {
        (m_thumbnail.*step.step)();
        EXPECT_FALSE(m_thumbnail.canAct()) << "open and reveal wait for the new position's file";
        m_thumbnail.openPreview();
        settle();
        EXPECT_TRUE(m_thumbnail.canAct());
        EXPECT_EQ(m_thumbnail.previewPath(), step.preview);
        EXPECT_EQ(m_thumbnail.badgeText(), step.badge);
        EXPECT_EQ(shownColour(), QColor(step.preview == blue ? Qt::blue : Qt::red));
    }

    // The shown file goes while the app is in the background: back to the first.
    QFile::remove(blue);
    m_thumbnail.applicationBecameActive();
    settle();
    EXPECT_EQ(m_thumbnail.selectedIndex(), 0);
    EXPECT_EQ(m_thumbnail.availableCount(), 1);
    EXPECT_FALSE(m_thumbnail.showsSteps());
    EXPECT_EQ(m_thumbnail.previewPath(), red);
    EXPECT_TRUE(m_desktop.calls.isEmpty()) << "nothing opened between a step and its reload";
}

TEST_F(HistoryThumbnailTest, PlaceholdersSayWhyNothingShows)
{
    const struct
    {
        QStringList paths;
        bool legacy;
        qint64 expected;
        QString key;
        QString symbol;
    } rows[] = {
        {{}, true, 3, "historyLegacyPreview", "photo"},
        {{}, false, 0, "historyNoPreview", "exclamationmark.triangle.fill"},
        {{QStringLiteral("/nowhere/1.png")}, false, 2, "historyImageMissing", "exclamationmark.triangle.fill"},
    };
    for (const auto &row : rows) {
        m_thumbnail.setIsLegacy(row.legacy);
        show(row.paths, row.expected);
        EXPECT_EQ(m_thumbnail.placeholderKey(), row.key);
        EXPECT_EQ(m_thumbnail.placeholderSymbol(), row.symbol);
        EXPECT_FALSE(m_thumbnail.hasImage());
        EXPECT_TRUE(m_thumbnail.previewPath().isEmpty());
    }
}

// Only image files are counted, shown, opened or revealed: what else a record names (a folder, a
// pipe, a script, a desktop entry, a link, a relative path) is passed over.
TEST_F(HistoryThumbnailTest, OnlyImageFilesCountAndOpen)
{
    const QString real = image("real.png", Qt::red);
    const QString folder = m_folder.filePath("folder.png");
    const QString pipe = m_folder.filePath("pipe.png");
    const QString script = m_folder.filePath("run.sh");
    const QString desktop = m_folder.filePath("x.desktop");
    const QString disguised = m_folder.filePath("script.png");
    const QString link = m_folder.filePath("link.png");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(writeFile(script, encode(QImage(4, 4, QImage::Format_RGB32), "png")));
    ASSERT_TRUE(writeFile(desktop, "[Desktop Entry]\nExec=evil\n"));
    ASSERT_TRUE(writeFile(disguised, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::link(real, link));
    // A file whose header is an image but whose pixels cannot be decoded still counts.
    const QString broken = m_folder.filePath("broken.png");
    ASSERT_TRUE(writeFile(broken, pngDeclaring(16, 16).left(40)));

    show({folder, pipe, script, desktop, disguised, link, QStringLiteral("real.png"), QString(), broken, real});
    EXPECT_EQ(m_thumbnail.availableCount(), 2);
    EXPECT_EQ(m_thumbnail.previewPath(), broken);
    EXPECT_FALSE(m_thumbnail.hasImage());
    m_thumbnail.openPreview();
    EXPECT_TRUE(turnUntil([this] { return m_desktop.calls.size() == 1; }));
    EXPECT_EQ(m_desktop.calls, QStringList{"open " + broken});

    // Checked again at the click: a link put in the file's place is not followed.
    m_thumbnail.next();
    settle();
    ASSERT_EQ(m_thumbnail.previewPath(), real);
    ASSERT_TRUE(QFile::remove(real));
    ASSERT_TRUE(QFile::link(desktop, real));
    m_thumbnail.openPreview();
    m_thumbnail.revealPreview();
    image("probe.png", Qt::blue);
    QTest::qWait(50);
    EXPECT_EQ(m_desktop.calls, QStringList{"open " + broken}) << "nothing opened or revealed through the link";
}

// Stepping on while a decode runs: the superseded result is dropped, so the picture always shows
// the file that the badge and open refer to.
TEST_F(HistoryThumbnailTest, ASupersededDecodeIsDropped)
{
    QStringList paths;
    for (int index = 0; index < 6; ++index)
        paths.append(image(QStringLiteral("%1.png").arg(index), index % 2 ? Qt::blue : Qt::red));
    show(paths);
    for (int round = 0; round < 60; ++round) {
        m_thumbnail.next();
        for (int turn = 0; turn < round % 4; ++turn)
            QCoreApplication::processEvents();
        if (round % 3 == 0)
            m_thumbnail.next();
        settle();
        const bool odd = paths.indexOf(m_thumbnail.previewPath()) % 2 == 1;
        EXPECT_EQ(m_thumbnail.selectedIndex(), paths.indexOf(m_thumbnail.previewPath()));
        EXPECT_EQ(shownColour(), QColor(odd ? Qt::blue : Qt::red)) << round;
    }
}

// One step after another, each announcing the read-outs whose value it moves and nothing else.
TEST_F(HistoryThumbnailTest, EachStepAnnouncesOnlyTheReadOutsItMoves)
{
    show({}, 0);
    const QString red = image("1.png", Qt::red), blue = image("2.png", Qt::blue);
    const QStringList loaded{"canActChanged", "hasImageChanged", "imageChanged", "isLoadingChanged", "previewPathChanged"};
    const struct
    {
        const char *step;
        std::function<void()> change;
        QStringList announced;
    } steps[] = {
        {"legacy", [this] { m_thumbnail.setIsLegacy(true); },
         {"isLegacyChanged", "placeholderKeyChanged", "placeholderSymbolChanged"}},
        {"legacy again", [this] { m_thumbnail.setIsLegacy(true); }, {}},
        {"an expected count behind the legacy text", [this] { m_thumbnail.setExpectedCount(2); }, {"expectedCountChanged"}},
        {"no longer legacy", [this] { m_thumbnail.setIsLegacy(false); },
         {"isLegacyChanged", "placeholderKeyChanged", "placeholderSymbolChanged"}},
        {"two files", [&] { m_thumbnail.setPaths({red, blue}); }, {"isLoadingChanged", "pathsChanged"}},
        {"their reload", [this] { settle(); },
         QStringList{"availableCountChanged", "badgeTextChanged", "showsStepsChanged"} + loaded},
        {"a step", [this] { m_thumbnail.next(); },
         {"badgeTextChanged", "canActChanged", "isLoadingChanged", "selectedIndexChanged"}},
        // The previous picture goes once the files are checked, before the next one is decoded.
        {"its reload", [this] { settle(); },
         {"canActChanged", "hasImageChanged", "hasImageChanged", "imageChanged", "imageChanged", "isLoadingChanged",
          "previewPathChanged"}},
    };
    for (const auto &step : steps) {
        QStringList expected = step.announced;
        expected.sort();
        EXPECT_EQ(emittedNotifySignals(m_thumbnail, step.change), expected) << step.step;
    }
}

} // namespace
