#include "engine/FileDialogDesktop.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>

#include <QCoroSignal>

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

void FileDialogDesktop::DeleteLater::operator()(QFileDialog *dialog) const
{
    dialog->deleteLater();
}

FileDialogDesktop::Dialog FileDialogDesktop::makeDialog()
{
    Dialog dialog(new QFileDialog);
    // Window-modal over the window the user pressed in, and stacked above it by the window manager.
    if (QWindow *over = QGuiApplication::focusWindow()) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(over);
    }
    return dialog;
}

// Titled with what is picked and opened where that panel was last left (else at home), never in
// the process's working folder; the folder the user ends in is remembered for the next time. The
// dialog goes with deleteLater: the answer arrives from its own signal.
QCoro::Task<std::optional<QList<QUrl>>> FileDialogDesktop::run(Dialog dialog, FilePicker picker, QUrl preferredStart)
{
    dialog->setWindowTitle(Localizer::textFor(m_preferences, FilePickerPlaces::titleKey(picker)));
    dialog->setDirectoryUrl(m_places.startFolder(picker, preferredStart));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted || dialog->selectedUrls().isEmpty())
        co_return std::nullopt;
    m_places.remember(picker, dialog->directoryUrl());
    co_return dialog->selectedUrls();
}

QCoro::Task<std::optional<QList<QUrl>>> FileDialogDesktop::chooseSourceItems()
{
    // Directory mode with files shown, and multi-selection switched on in the dialog's views: the
    // usual way to let Qt's dialog return files and folders together.
    Dialog dialog = makeDialog();
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, false);
    dialog->setNameFilter(imageFilter);
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return run(std::move(dialog), FilePicker::sources);
}

QCoro::Task<std::optional<QList<QUrl>>> FileDialogDesktop::chooseReferenceImages()
{
    Dialog dialog = makeDialog();
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(imageFilter);
    return run(std::move(dialog), FilePicker::references);
}

QCoro::Task<std::optional<QUrl>> FileDialogDesktop::chooseOutputFolder(QUrl startFolder, QString buttonText)
{
    Dialog dialog = makeDialog();
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, buttonText);
    const std::optional<QList<QUrl>> urls = co_await run(std::move(dialog), FilePicker::outputFolder, startFolder);
    if (!urls)
        co_return std::nullopt;
    co_return urls->first();
}

QCoro::Task<bool> FileDialogDesktop::openFolder(const QUrl &folder)
{
    // Made for the request: the session bus is looked up when it is needed, never held by this
    // object, which lives until the end of the program.
    const FileManager files;
    return files.showFolder(folder.toLocalFile());
}

} // namespace lumerant
