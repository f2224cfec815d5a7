#include "engine/FileDialogDesktop.h"

#include <QAbstractItemView>
#include <QFileDialog>

#include "platform/FileManager.h"

namespace lumerant {

namespace {

const QString imageFilter = QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)");

std::optional<QList<QUrl>> selectedUrls(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls();
}

} // namespace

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
    return selectedUrls(dialog);
}

std::optional<QList<QUrl>> FileDialogDesktop::chooseReferenceImages()
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(imageFilter);
    return selectedUrls(dialog);
}

std::optional<QUrl> FileDialogDesktop::chooseOutputFolder(const QUrl &startFolder, const QString &buttonText)
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, buttonText);
    if (startFolder.isLocalFile())
        dialog.setDirectoryUrl(startFolder);
    const std::optional<QList<QUrl>> urls = selectedUrls(dialog);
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

EngineDesktop &FileDialogDesktop::shared()
{
    static FileDialogDesktop desktop;
    return desktop;
}

} // namespace lumerant
