#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

class BatchComposerEngine;
class LibraryStore;
class Localizer;
class PromptComposerModel;
class WorkspaceViewModel;

// Makes the prompt composer of one workspace page in QML from the page's workspace and the
// application's text and library stores:
//
//     WorkspaceComposer { id: composer; workspace: root.workspace; localizer: Localizer; library: Library }
//     PromptControls { composer: composer.model }
//
// `model` is null until all three are set and again once the workspace is gone, so a page shows
// its composer only while `model` is set. GUI thread only.
class WorkspaceComposer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("library/LibraryStore.h")
    Q_MOC_INCLUDE("localisation/Localizer.h")
    Q_MOC_INCLUDE("views/workspace/PromptComposerModel.h")
    Q_MOC_INCLUDE("views/workspace/WorkspaceViewModel.h")
    Q_PROPERTY(lumerant::WorkspaceViewModel *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(lumerant::Localizer *localizer READ localizer WRITE setLocalizer NOTIFY localizerChanged)
    Q_PROPERTY(lumerant::LibraryStore *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(lumerant::PromptComposerModel *model READ model NOTIFY modelChanged)

public:
    explicit WorkspaceComposer(QObject *parent = nullptr);
    ~WorkspaceComposer() override;

    WorkspaceViewModel *workspace() const;
    void setWorkspace(WorkspaceViewModel *workspace);
    Localizer *localizer() const;
    void setLocalizer(Localizer *localizer);
    LibraryStore *library() const;
    void setLibrary(LibraryStore *library);

    PromptComposerModel *model() const;

Q_SIGNALS:
    void workspaceChanged();
    void localizerChanged();
    void libraryChanged();
    void modelChanged();

private:
    void rebuild();

    QPointer<WorkspaceViewModel> m_workspace;
    QPointer<Localizer> m_localizer;
    QPointer<LibraryStore> m_library;
    // The model reads the adapter, so it goes first.
    std::unique_ptr<BatchComposerEngine> m_engine;
    std::unique_ptr<PromptComposerModel> m_model;
};

} // namespace lumerant
