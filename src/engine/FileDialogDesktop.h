#pragma once

#include "engine/EngineDesktop.h"
#include "engine/FilePickerPlaces.h"

class QFileDialog;

namespace lumerant {

class Preferences;

// The panels as Qt file dialogs; needs a QApplication. The source panel is Qt's own dialog, not the
// desktop's, because only that one lets the user pick files and folders in one selection.
class FileDialogDesktop final : public EngineDesktop
{
public:
    // Titles the panels in the language `preferences` choose.
    explicit FileDialogDesktop(const Preferences &preferences);

    std::optional<QList<QUrl>> chooseSourceItems() override;
    std::optional<QList<QUrl>> chooseReferenceImages() override;
    std::optional<QUrl> chooseOutputFolder(const QUrl &startFolder, const QString &buttonText) override;
    QCoro::Task<bool> openFolder(const QUrl &folder) override;

private:
    std::optional<QList<QUrl>> run(QFileDialog &dialog, FilePicker picker, const QUrl &preferredStart = {});

    const Preferences &m_preferences;
    FilePickerPlaces m_places;
};

} // namespace lumerant
