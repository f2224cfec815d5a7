#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

namespace lumerant {

// The engine's modal panels and the file manager, behind one seam so that tests script the user's
// choices. Every panel returns none when the user cancels. A panel opens and returns at once; its
// answer comes later, so that the caller (often a QML handler) has returned before the user answers.
class EngineDesktop
{
public:
    virtual ~EngineDesktop() = default;

    // Several JPEG, PNG or WebP files and folders together.
    virtual QCoro::Task<std::optional<QList<QUrl>>> chooseSourceItems() = 0;
    // Several JPEG, PNG or WebP files.
    virtual QCoro::Task<std::optional<QList<QUrl>>> chooseReferenceImages() = 0;
    // One folder; the panel opens at `startFolder` (default place when empty).
    virtual QCoro::Task<std::optional<QUrl>> chooseOutputFolder(QUrl startFolder, QString buttonText) = 0;
    // Shows the folder in the file manager; false when nothing on the desktop can.
    virtual QCoro::Task<bool> openFolder(const QUrl &folder) = 0;
};

} // namespace lumerant
