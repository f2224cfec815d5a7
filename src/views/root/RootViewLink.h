#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// What the preset and history pages may do to the rest of the window: read and set the prompt of
// the prompt-only workspace, and switch to that workspace. The root view implements it and lives as
// long as the window, so a save that finishes after its page has gone still reaches the workspace.
// Known to QML without a name, so tooling sees that the root is a QObject.
class RootViewLink : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    virtual QString promptOnlyPrompt() const = 0;
    virtual void setPromptOnlyPrompt(const QString &prompt) = 0;
    // Shows the prompt-only workspace.
    virtual void showPromptOnlyWorkspace() = 0;
};

} // namespace lumerant
