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

QObject *WorkspaceComposer::workspace() const
{
    return m_workspace;
}

void WorkspaceComposer::setWorkspace(QObject *workspace)
{
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = qobject_cast<WorkspaceViewModel *>(workspace);
    // The model holds the workspace's engine and view state: it must not outlive them.
    if (m_workspace)
        connect(m_workspace, &QObject::destroyed, this, &WorkspaceComposer::rebuild);
    rebuild();
}

QObject *WorkspaceComposer::localizer() const
{
    return m_localizer;
}

void WorkspaceComposer::setLocalizer(QObject *localizer)
{
    m_localizer = qobject_cast<Localizer *>(localizer);
    rebuild();
}

QObject *WorkspaceComposer::library() const
{
    return m_library;
}

void WorkspaceComposer::setLibrary(QObject *library)
{
    m_library = qobject_cast<LibraryStore *>(library);
    rebuild();
}

QObject *WorkspaceComposer::model() const
{
    return m_model.get();
}

void WorkspaceComposer::rebuild()
{
    // The old model lives until the bindings have moved to the new one.
    const bool had = m_model != nullptr;
    std::unique_ptr<PromptComposerModel> oldModel = std::move(m_model);
    std::unique_ptr<BatchComposerEngine> oldEngine = std::move(m_engine);
    if (m_workspace && m_localizer && m_library) {
        m_engine = std::make_unique<BatchComposerEngine>(m_workspace->engine());
        m_model = std::make_unique<PromptComposerModel>(*m_engine, m_workspace->viewState(), *m_localizer,
                                                         *m_library, m_workspace->concurrency());
    }
    if (had || m_model)
        Q_EMIT modelChanged();
}

} // namespace lumerant
