#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

namespace lumerant {

// The engine's modal panels and the file manager, behind one seam so that tests script the user's
// choices. Every panel returns none when the user cancels.
class EngineDesktop
{
public:
    virtual ~EngineDesktop() = default;

    // Several JPEG, PNG or WebP files and folders together.
    virtual std::optional<QList<QUrl>> chooseSourceItems() = 0;
    // Several JPEG, PNG or WebP files.
    virtual std::optional<QList<QUrl>> chooseReferenceImages() = 0;
    // One folder; the panel opens at `startFolder` (default place when empty).
    virtual std::optional<QUrl> chooseOutputFolder(const QUrl &startFolder, const QString &buttonText) = 0;
    // Shows the folder in the file manager; false when nothing on the desktop can.
    virtual QCoro::Task<bool> openFolder(const QUrl &folder) = 0;
};

} // namespace lumerant
