#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

namespace lumerant {

// The engine's three file panels.
enum class FilePicker { sources, references, outputFolder };

// Where each panel opens and what its title says. A panel opens in the folder it was last left in,
// else in the home folder, never in the process's working folder; its title names what is picked.
class FilePickerPlaces
{
public:
    explicit FilePickerPlaces(QString homeFolder);

    // `preferred` first when it is an existing local folder (the output panel passes the current
    // output folder), then the folder the panel was last left in while it still exists, else home.
    QUrl startFolder(FilePicker picker, const QUrl &preferred = {}) const;
    // The folder the panel was in when the user picked something there.
    void remember(FilePicker picker, const QUrl &folder);

    // The text key of the panel's title.
    static QString titleKey(FilePicker picker);

private:
    QString m_homeFolder;
    QHash<FilePicker, QString> m_lastFolders;
};

} // namespace lumerant
