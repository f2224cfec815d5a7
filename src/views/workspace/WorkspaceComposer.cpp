/*
 * Owns the adapter engine and the prompt composer model for one workspace page, and replaces both
 * whenever the workspace, localizer or library changes. Each setter ignores an unchanged value,
 * announces its own property and then calls rebuild. rebuild builds a new pair only when all three
 * inputs are present, and otherwise leaves the model null.
 */
#include "views/workspace/WorkspaceComposer.h"

#include "library/LibraryStore.h"
#include "localisation/Localizer.h"
#include "views/workspace/BatchComposerEngine.h"
#include "views/workspace/PromptComposerModel.h"
#include "views/workspace/WorkspaceViewModel.h"

namespace lumerant {

WorkspaceComposer::WorkspaceComposer(QObject *parent)
    : QObject(parent)
{
}

WorkspaceComposer::~WorkspaceComposer() = default;

WorkspaceViewModel *WorkspaceComposer::workspace() const { return m_workspace; }
Localizer *WorkspaceComposer::localizer() const { return m_localizer; }
LibraryStore *WorkspaceComposer::library() const { return m_library; }
PromptComposerModel *WorkspaceComposer::model() const { return m_model.get(); }

void WorkspaceComposer::setWorkspace(WorkspaceViewModel *workspace)
{
    if (m_workspace == workspace)
        return;
    // Drops the old workspace's destroyed hook, so that workspace's later destruction no longer
    // rebuilds this composer.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    // The model holds the workspace's engine and view state: it must not outlive them.
    if (m_workspace) {
        // Rebuilds when the workspace goes away, so a model built on its engine and view state
        // does not stay in use.
        connect(m_workspace, &QObject::destroyed, this, [this] {
            Q_EMIT workspaceChanged();
            rebuild();
        });
    }
    Q_EMIT workspaceChanged();
    rebuild();
}

void WorkspaceComposer::setLocalizer(Localizer *localizer)
{
    if (m_localizer == localizer)
        return;
    m_localizer = localizer;
    Q_EMIT localizerChanged();
    rebuild();
}

void WorkspaceComposer::setLibrary(LibraryStore *library)
{
    if (m_library == library)
        return;
    m_library = library;
    Q_EMIT libraryChanged();
    rebuild();
}

void WorkspaceComposer::rebuild()
{
    // The old model lives until the bindings have moved to the new one.
    const bool had = m_model != nullptr;
    // Moved into locals so the old pair lives until the function returns, after modelChanged has
    // been emitted.
    std::unique_ptr<PromptComposerModel> oldModel = std::move(m_model);
    std::unique_ptr<BatchComposerEngine> oldEngine = std::move(m_engine);
    if (m_workspace && m_localizer && m_library) {
        // The engine wraps the workspace's BatchViewModel. The model then takes references to it
        // and to the workspace's view state, concurrency settings and clock.
        m_engine = std::make_unique<BatchComposerEngine>(m_workspace->engine());
        m_model = std::make_unique<PromptComposerModel>(*m_engine, m_workspace->viewState(), *m_localizer,
                                                         *m_library, m_workspace->concurrency(), m_workspace->clock());
    }
    // Emitted when a model existed before or exists now, so going from null to null signals
    // nothing.
    if (had || m_model)
        Q_EMIT modelChanged();
}

} // namespace lumerant
