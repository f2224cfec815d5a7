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
    Q_PROPERTY(QObject *workspace READ workspace WRITE setWorkspace NOTIFY modelChanged)
    Q_PROPERTY(QObject *localizer READ localizer WRITE setLocalizer NOTIFY modelChanged)
    Q_PROPERTY(QObject *library READ library WRITE setLibrary NOTIFY modelChanged)
    Q_PROPERTY(QObject *model READ model NOTIFY modelChanged)

public:
    explicit WorkspaceComposer(QObject *parent = nullptr);
    ~WorkspaceComposer() override;

    QObject *workspace() const;
    void setWorkspace(QObject *workspace);
    QObject *localizer() const;
    void setLocalizer(QObject *localizer);
    QObject *library() const;
    void setLibrary(QObject *library);

    QObject *model() const;
    PromptComposerModel *composer() const { return m_model.get(); }

Q_SIGNALS:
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
