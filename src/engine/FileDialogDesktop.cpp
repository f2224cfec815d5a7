#include "engine/FileDialogDesktop.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>

#include "localisation/Localizer.h"
#include "platform/FileManager.h"

namespace lumerant {

namespace {

const QString imageFilter = QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)");

} // namespace

FileDialogDesktop::FileDialogDesktop(const Preferences &preferences)
    : m_preferences(preferences)
    , m_places(QDir::homePath())
{
}

// Titled with what is picked and opened where that panel was last left (else at home), never in
// the process's working folder; the folder the user ends in is remembered for the next time.
std::optional<QList<QUrl>> FileDialogDesktop::run(QFileDialog &dialog, FilePicker picker, const QUrl &preferredStart)
{
    dialog.setWindowTitle(Localizer::textFor(m_preferences, FilePickerPlaces::titleKey(picker)));
    dialog.setDirectoryUrl(m_places.startFolder(picker, preferredStart));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    m_places.remember(picker, dialog.directoryUrl());
    return dialog.selectedUrls();
}

std::optional<QList<QUrl>> FileDialogDesktop::chooseSourceItems()
{
    // Directory mode with files shown, and multi-selection switched on in the dialog's views: the
    // usual way to let Qt's dialog return files and folders together.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setNameFilter(imageFilter);
    for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return run(dialog, FilePicker::sources);
}

std::optional<QList<QUrl>> FileDialogDesktop::chooseReferenceImages()
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(imageFilter);
    return run(dialog, FilePicker::references);
}

std::optional<QUrl> FileDialogDesktop::chooseOutputFolder(const QUrl &startFolder, const QString &buttonText)
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, buttonText);
    const std::optional<QList<QUrl>> urls = run(dialog, FilePicker::outputFolder, startFolder);
    if (!urls)
        return std::nullopt;
    return urls->first();
}

QCoro::Task<bool> FileDialogDesktop::openFolder(const QUrl &folder)
{
    // Made for the request: the session bus is looked up when it is needed, never held by this
    // object, which lives until the end of the program.
    const FileManager files;
    return files.showFolder(folder.toLocalFile());
}

} // namespace lumerant
