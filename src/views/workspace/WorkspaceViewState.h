#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "views/queue/QueueProjection.h"

namespace lumerant {

// The view state of one creation workspace page: what the composer, the viewers and the queue
// show of the engine, never stored. The page makes a fresh one each time it is shown, so every
// property starts from its initial value while the engine keeps its inputs, jobs and prompt. The
// rules that tie properties together are operations here, so no caller can break them:
//
//     state.setSelectionMode(false);           // the selection is emptied as well
//     state.clearBatch([&] { engine.clearBatch(); });
//
// GUI thread only. Not final: QML's type registration derives from every type it could make.
class WorkspaceViewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its page's workspace")
    Q_PROPERTY(int selectedResultIndex READ selectedResultIndex WRITE setSelectedResultIndex NOTIFY selectedResultIndexChanged)
    Q_PROPERTY(bool queueToolsCollapsed READ queueToolsCollapsed WRITE setQueueToolsCollapsed NOTIFY queueToolsCollapsedChanged)
    Q_PROPERTY(QStringList collapsedRoots READ collapsedRootList NOTIFY collapsedRootsChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode WRITE setSelectionMode NOTIFY selectionModeChanged)
    Q_PROPERTY(QStringList selectedQueuePaths READ selectedQueuePathList NOTIFY selectedQueuePathsChanged)
    Q_PROPERTY(bool queueDropTargeted READ queueDropTargeted WRITE setQueueDropTargeted NOTIFY queueDropTargetedChanged)
    Q_PROPERTY(QString queueSearch READ queueSearch WRITE setQueueSearch NOTIFY queueSearchChanged)
    Q_PROPERTY(bool galleryPresentation READ galleryPresentation WRITE setGalleryPresentation NOTIFY queuePresentationChanged)
    Q_PROPERTY(bool isQueueGalleryPresented READ isQueueGalleryPresented WRITE setQueueGalleryPresented NOTIFY isQueueGalleryPresentedChanged)
    Q_PROPERTY(QString queuePreviewSelection READ queuePreviewSelectionText NOTIFY queuePreviewSelectionChanged)
    Q_PROPERTY(bool promptEditorFocused READ promptEditorFocused WRITE setPromptEditorFocused NOTIFY promptEditorFocusedChanged)
    Q_PROPERTY(bool sourceWorkspaceFocused READ sourceWorkspaceFocused WRITE setSourceWorkspaceFocused NOTIFY sourceWorkspaceFocusedChanged)

public:
    explicit WorkspaceViewState(QObject *parent = nullptr);

    int selectedResultIndex() const { return m_selectedResultIndex; }
    bool queueToolsCollapsed() const { return m_queueToolsCollapsed; }
    const QSet<QString> &collapsedRoots() const { return m_collapsedRoots; }
    QStringList collapsedRootList() const;
    bool selectionMode() const { return m_selectionMode; }
    const QSet<QString> &selectedQueuePaths() const { return m_selectedQueuePaths; }
    QStringList selectedQueuePathList() const;
    bool queueDropTargeted() const { return m_queueDropTargeted; }
    const QString &queueSearch() const { return m_queueSearch; }
    QueuePresentation queuePresentation() const { return m_queuePresentation; }
    bool galleryPresentation() const { return m_queuePresentation == QueuePresentation::gallery; }
    bool isQueueGalleryPresented() const { return m_isQueueGalleryPresented; }
    const std::optional<QString> &queuePreviewSelection() const { return m_queuePreviewSelection; }
    QString queuePreviewSelectionText() const { return m_queuePreviewSelection.value_or(QString()); }
    bool promptEditorFocused() const { return m_promptEditorFocused; }
    bool sourceWorkspaceFocused() const { return m_sourceWorkspaceFocused; }
    // A sheet of the workspace covers the composer.
    bool sheetPresented() const { return m_isQueueGalleryPresented || m_queuePreviewSelection.has_value(); }

    void setSelectedResultIndex(int index);
    void setQueueToolsCollapsed(bool collapsed);
    // Leaving selection mode always empties the selection.
    void setSelectionMode(bool on);
    void setSelectedQueuePaths(QSet<QString> paths);
    void setQueueDropTargeted(bool targeted);
    void setQueueSearch(const QString &search);
    void setQueuePresentation(QueuePresentation presentation);
    void setGalleryPresentation(bool gallery);
    void setQueueGalleryPresented(bool presented);
    void setQueuePreviewSelection(std::optional<QString> sourcePath);
    Q_INVOKABLE void dismissQueuePreview() { setQueuePreviewSelection(std::nullopt); }
    void setPromptEditorFocused(bool focused);
    void setSourceWorkspaceFocused(bool focused);

    // Runs the engine's clear, then empties the selection and the search.
    void clearBatch(const std::function<void()> &clearEngine);
    // Runs the engine's removal of the root, then forgets the root's fold.
    void removeRoot(const QString &root, const std::function<void()> &removeFromEngine);
    void toggleRootCollapsed(const QString &root);
    // A new preview batch or selected source: the viewer goes back to the first result.
    void resultTargetChanged() { setSelectedResultIndex(0); }

Q_SIGNALS:
    void selectedResultIndexChanged();
    void queueToolsCollapsedChanged();
    void collapsedRootsChanged();
    void selectionModeChanged();
    void selectedQueuePathsChanged();
    void queueDropTargetedChanged();
    void queueSearchChanged();
    void queuePresentationChanged();
    void isQueueGalleryPresentedChanged();
    void queuePreviewSelectionChanged();
    void promptEditorFocusedChanged();
    void sourceWorkspaceFocusedChanged();

private:
    void setCollapsedRoots(QSet<QString> roots);

    int m_selectedResultIndex = 0;
    bool m_queueToolsCollapsed = false;
    QSet<QString> m_collapsedRoots;
    bool m_selectionMode = false;
    QSet<QString> m_selectedQueuePaths;
    bool m_queueDropTargeted = false;
    QString m_queueSearch;
    QueuePresentation m_queuePresentation = QueuePresentation::list;
    bool m_isQueueGalleryPresented = false;
    std::optional<QString> m_queuePreviewSelection;
    bool m_promptEditorFocused = false;
    bool m_sourceWorkspaceFocused = false;
};

} // namespace lumerant
