#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include "engine/FilePickerPlaces.h"
#include "localisation/LocalizationTable.h"

using namespace lumerant;

namespace {

class FilePickerPlacesTest : public ::testing::Test
{
protected:
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    static QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }

    QTemporaryDir m_root;
};

} // namespace

TEST_F(FilePickerPlacesTest, EachPanelOpensWhereItWasLastLeftElseAtHome)
{
    const QString home = folder(QStringLiteral("home"));
    FilePickerPlaces places(home);
    for (const FilePicker picker : {FilePicker::sources, FilePicker::references, FilePicker::outputFolder})
        EXPECT_EQ(places.startFolder(picker), url(home)) << "never the working folder " << QDir::currentPath().toStdString();

    const QString photos = folder(QStringLiteral("photos"));
    places.remember(FilePicker::sources, url(photos));
    EXPECT_EQ(places.startFolder(FilePicker::sources), url(photos));
    EXPECT_EQ(places.startFolder(FilePicker::references), url(home)) << "each panel keeps its own place";

    // The output panel opens at the current output folder while there is one.
    const QString output = folder(QStringLiteral("output"));
    const QString earlier = folder(QStringLiteral("earlier"));
    places.remember(FilePicker::outputFolder, url(earlier));
    EXPECT_EQ(places.startFolder(FilePicker::outputFolder, url(output)), url(output));
    EXPECT_EQ(places.startFolder(FilePicker::outputFolder, url(m_root.filePath(QStringLiteral("gone")))), url(earlier));
    EXPECT_EQ(places.startFolder(FilePicker::outputFolder, QUrl(QStringLiteral("https://example.com/"))), url(earlier));

    // A folder that is gone, or a place that is no folder, leaves home or the last good place.
    ASSERT_TRUE(QDir(photos).removeRecursively());
    EXPECT_EQ(places.startFolder(FilePicker::sources), url(home));
    places.remember(FilePicker::references, url(m_root.filePath(QStringLiteral("missing"))));
    places.remember(FilePicker::references, QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(places.startFolder(FilePicker::references), url(home));
}

// Not the dialog's own "Open" or "Find Directory": each panel's title is a text of its own.
TEST(FilePickerTitles, EachPanelNamesWhatItPicks)
{
    QSet<QString> keys;
    for (const FilePicker picker : {FilePicker::sources, FilePicker::references, FilePicker::outputFolder}) {
        const QString key = FilePickerPlaces::titleKey(picker);
        EXPECT_TRUE(LocalizationTable::builtIn().contains(key)) << key.toStdString();
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 3);
}
