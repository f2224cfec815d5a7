#include "engine/FileDialogDesktop.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QTreeView>
#include <QWindow>

#include <QCoroSignal>

#include "localisation/Localizer.h"
#include "platform/FileManager.h"

namespace lumerant {

namespace {

const QString imagePatterns = QStringLiteral("(*.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP)");

// Qt's name field takes several names quoted: "one" "a.png".
bool namesSeveral(const QString &typed)
{
    return typed.count(QLatin1Char('"')) >= 4;
}

// Qt's dialog in its several-files mode, where folders can be selected along with files but Open
// on a folder would enter it: here Open takes whatever is selected, files and folders alike, as
// long as all of it exists. Double-clicking a folder still enters it; double-clicking an image, or
// Return in the list on an image, chooses.
//
// A name typed into the name field is the user going somewhere, as in Qt's own panel: "..", "~",
// "~/Pictures", "~user", a folder's name or path goes to that folder, a missing name gets Qt's
// warning, a file's name chooses that file. Folders become sources only from the list's selection,
// or from a typed text that names several items ("one" "a.png"). Whichever the user did last wins:
// typing after selecting in the list (Qt's completion then selects what the text names), or
// selecting in the list after typing. The folder the panel shows is never chosen by itself: with
// nothing selected and nothing typed, Open stays disabled however the panel came there.
class SourcePanel final : public QFileDialog
{
public:
    SourcePanel()
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
        setFileMode(QFileDialog::ExistingFiles);
        m_nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        m_list = findChild<QListView *>(QStringLiteral("listView"));
        m_selection = m_list->selectionModel();
        QObject::connect(m_nameField, &QLineEdit::textEdited, this, [this] { m_typedLast = true; });
        QObject::connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
            keepSelectionToShownRows();
            // Qt's completion selects what is typed while the field has the keys; a selection
            // made anywhere else is the user's, in the list.
            if (!m_nameField->hasFocus())
                m_typedLast = false;
        });
    }

    void accept() override
    {
        const QString typed = m_nameField->text();
        if (m_typedLast && !typed.isEmpty()) {
            // Qt reads the typed text when the list has nothing selected.
            m_selection->clearSelection();
            if (!namesSeveral(typed)) {
                QFileDialog::accept(); // one name: Qt goes there, warns that it is missing, or takes the file
                return;
            }
        }
        const QStringList chosen = selectedFiles();
        const bool allExist = !chosen.isEmpty()
            && std::all_of(chosen.begin(), chosen.end(), [](const QString &path) { return QFileInfo::exists(path); });
        if (allExist)
            QDialog::accept();
        else
            QFileDialog::accept(); // Qt's own answer: a warning that names what is missing
    }

private:
    // Qt's completion selects whatever the name field names, also a row the list does not show:
    // once a typed name has taken the panel to a folder, Qt empties the field, and the empty
    // text names the folder itself, which Open would then take whole. Only the rows of the shown
    // folder are the user's to select; a typed path is read from the field when Open is pressed.
    void keepSelectionToShownRows()
    {
        const QModelIndex shown = m_list->rootIndex();
        for (const QModelIndex &row : m_selection->selectedRows()) {
            if (row.parent() != shown)
                m_selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }

    QLineEdit *m_nameField = nullptr;
    QListView *m_list = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    // The name field holds what the user typed since they last selected in the list.
    bool m_typedLast = false;
};

// The window a panel belongs to: the one the user is in, else the application's main window, so
// that the panel is modal over it even when no window of the application has the focus (a panel
// opened from assistive technology, or while the user is in another application).
QWindow *ownerWindow()
{
    if (QWindow *focused = QGuiApplication::focusWindow())
        return focused;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const auto main = std::find_if(windows.begin(), windows.end(), [](const QWindow *window) {
        return window->isVisible() && window->type() == Qt::Window;
    });
    return main == windows.end() ? nullptr : *main;
}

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

QString FileDialogDesktop::imageFilter() const
{
    return Localizer::textFor(m_preferences, QStringLiteral("imageFilesFilter")) + QLatin1Char(' ') + imagePatterns;
}

// Qt's texts of a panel (its labels, buttons, column names and warnings) come from the
// application's translators, read as the panel is made and whenever one is installed. The language
// cannot change while a panel is open: the panel holds the window.
void FileDialogDesktop::speakInterfaceLanguage()
{
    const AppLanguage language = Localizer::languageFor(m_preferences);
    if (m_qtTextsLanguage == language)
        return;
    m_qtTextsLanguage = language;
    QCoreApplication::removeTranslator(&m_qtTexts);
    // Qt names its translations by locale (qtbase_zh_CN, qtbase_ko, qtbase_ja, an empty English
    // one) and finds them from the locale's full name.
    if (m_qtTexts.load(QLocale(Localizer::localeName(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtTexts);
}

template <typename Panel>
FileDialogDesktop::Dialog FileDialogDesktop::makeDialog()
{
    speakInterfaceLanguage();
    Dialog dialog(new Panel);
    // Window-modal over its window, and stacked above it by the window manager: nothing in the
    // window acts while the panel is open.
    if (QWindow *over = ownerWindow()) {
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
    // Every row of a file list is one line high. Told so, the list no longer measures each row
    // above a selection to place it: selecting all of a folder of a thousand images took tens of
    // milliseconds, with the window behind the panel frozen. (Asked here, once the options have
    // decided whether the panel is Qt's own.)
    if (auto *list = dialog->findChild<QTreeView *>())
        list->setUniformRowHeights(true);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    QList<QUrl> chosen = dialog->selectedUrls();
    if (chosen.isEmpty())
        co_return std::nullopt;
    m_places.remember(picker, dialog->directoryUrl());
    co_return chosen;
}

QCoro::Task<std::optional<QList<QUrl>>> FileDialogDesktop::chooseSourceItems()
{
    Dialog dialog = makeDialog<SourcePanel>();
    dialog->setNameFilter(imageFilter());
    return run(std::move(dialog), FilePicker::sources);
}

QCoro::Task<std::optional<QList<QUrl>>> FileDialogDesktop::chooseReferenceImages()
{
    Dialog dialog = makeDialog<QFileDialog>();
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(imageFilter());
    return run(std::move(dialog), FilePicker::references);
}

QCoro::Task<std::optional<QUrl>> FileDialogDesktop::chooseOutputFolder(QUrl startFolder, QString buttonText)
{
    Dialog dialog = makeDialog<QFileDialog>();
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
