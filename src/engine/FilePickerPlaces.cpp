/*
 * Chooses the folder each file panel opens in and remembers, per panel, where the user last picked
 * something. A stored or preferred folder is used only while it is an existing local folder;
 * otherwise the home folder given at construction is used.
 */
#include "engine/FilePickerPlaces.h"

#include <QFileInfo>

namespace lumerant {

namespace {

bool isExistingFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

FilePickerPlaces::FilePickerPlaces(QString homeFolder) : m_homeFolder(std::move(homeFolder))
{
}

QUrl FilePickerPlaces::startFolder(FilePicker picker, const QUrl &preferred) const
{
    if (preferred.isLocalFile() && isExistingFolder(preferred.toLocalFile()))
        return preferred;
    // value() gives an empty string for a panel never remembered, and isExistingFolder rejects
    // that, so a first opening or a folder deleted since falls back to home.
    const QString last = m_lastFolders.value(picker);
    return QUrl::fromLocalFile(isExistingFolder(last) ? last : m_homeFolder);
}

void FilePickerPlaces::remember(FilePicker picker, const QUrl &folder)
{
    if (folder.isLocalFile() && isExistingFolder(folder.toLocalFile()))
        m_lastFolders.insert(picker, folder.toLocalFile());
}

QString FilePickerPlaces::titleKey(FilePicker picker)
{
    switch (picker) {
    case FilePicker::sources:
        return QStringLiteral("selectImages");
    case FilePicker::references:
        return QStringLiteral("chooseReferenceImages");
    case FilePicker::outputFolder:
        break;
    }
    return QStringLiteral("chooseOutput");
}

} // namespace lumerant
