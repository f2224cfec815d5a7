#pragma once

#include <memory>
#include <optional>

#include <QTranslator>

#include "engine/EngineDesktop.h"
#include "engine/FilePickerPlaces.h"
#include "model/AppLanguage.h"

class QFileDialog;

namespace lumerant {

class Preferences;

// The panels as Qt file dialogs; needs a QApplication. The source panel is Qt's own dialog, not the
// desktop's, because only that one lets the user pick files and folders in one selection.
//
// Every panel is window-modal over the window the user was in (else the main window) and never
// runs an event loop of its own: a nested loop would let the window delete what called the panel
// (a sheet's button handler) while that caller is still on the stack.
class FileDialogDesktop final : public EngineDesktop
{
public:
    // Titles the panels, and has Qt word their labels and buttons, in the language `preferences`
    // choose.
    explicit FileDialogDesktop(const Preferences &preferences);

    QCoro::Task<std::optional<QList<QUrl>>> chooseSourceItems() override;
    QCoro::Task<std::optional<QList<QUrl>>> chooseReferenceImages() override;
    QCoro::Task<std::optional<QUrl>> chooseOutputFolder(QUrl startFolder, QString buttonText) override;
    QCoro::Task<bool> openFolder(const QUrl &folder) override;

private:
    struct DeleteLater
    {
        void operator()(QFileDialog *dialog) const;
    };
    using Dialog = std::unique_ptr<QFileDialog, DeleteLater>;
    template <typename Panel>
    Dialog makeDialog();
    void speakInterfaceLanguage();
    QString imageFilter() const;
    QCoro::Task<std::optional<QList<QUrl>>> run(Dialog dialog, FilePicker picker, QUrl preferredStart = {});

    const Preferences &m_preferences;
    FilePickerPlaces m_places;
    QTranslator m_qtTexts;
    std::optional<AppLanguage> m_qtTextsLanguage;
};

} // namespace lumerant
