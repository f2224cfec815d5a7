#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "model/GenerationOptions.h"
#include "views/queue/QueueProjection.h"

namespace lumerant {

class Preferences;

// What the queue panel, its header and the gallery sheet show and enable, from the workspace's
// workflow and the engine's published state.
struct QueueWorkspaceState
{
    LumerantWorkflow workflow = LumerantWorkflow::productModel;
    bool isFreeMode = false;
    bool isRunning = false;
    bool hasUsableInput = false;
    bool hasJobs = false;
};

enum class QueueJobListKind { gallery, flatList, rootSections };

struct QueueHeaderControls
{
    Q_GADGET
    QML_VALUE_TYPE(queueHeaderControls)
    Q_PROPERTY(QString titleTipKey MEMBER titleTipKey)
    Q_PROPERTY(bool showsPresentationMenu MEMBER showsPresentationMenu)
    Q_PROPERTY(bool showsGalleryButton MEMBER showsGalleryButton)
    Q_PROPERTY(bool galleryEnabled MEMBER galleryEnabled)
    Q_PROPERTY(bool showsRescan MEMBER showsRescan)
    Q_PROPERTY(bool rescanEnabled MEMBER rescanEnabled)
    Q_PROPERTY(bool showsClear MEMBER showsClear)
    Q_PROPERTY(bool clearEnabled MEMBER clearEnabled)
    Q_PROPERTY(QString toolsSymbol MEMBER toolsSymbol)
    Q_PROPERTY(QString toolsTipKey MEMBER toolsTipKey)
    Q_PROPERTY(QString presentationSymbol MEMBER presentationSymbol)
    Q_PROPERTY(QString presentationTipKey MEMBER presentationTipKey)
    Q_PROPERTY(QString presentationLabelKey MEMBER presentationLabelKey)
    Q_PROPERTY(QVariantList presentationChoices MEMBER presentationChoices)

public:
    QString titleTipKey;
    bool showsPresentationMenu = false;
    bool showsGalleryButton = false;
    bool galleryEnabled = false;
    bool showsRescan = false;
    bool rescanEnabled = false;
    bool showsClear = false;
    bool clearEnabled = false;
    // The tools button shows what it will do; the presentation menu names the current presentation.
    QString toolsSymbol;
    QString toolsTipKey;
    QString presentationSymbol;
    QString presentationTipKey;
    // What the presentation menu and its button are read as, with the current presentation.
    QString presentationLabelKey = QStringLiteral("queuePresentation");
    // The menu's rows, {"value": "gallery" or "list", "titleKey", "checked"}, the current one
    // checked; its choice goes back to QueueViewModel::choosePresentationValue.
    QVariantList presentationChoices;

    bool operator==(const QueueHeaderControls &) const = default;
};

struct QueueEmptyState
{
    // Empty: no description.
    QString descriptionKey;
    bool opensChooser = false;
};

class QueuePanelRules
{
public:
    // Hands the dropped file URLs to the engine; answers how many inputs it took from them.
    using LoadItems = std::function<int(const QList<QUrl> &urls)>;

    QueuePanelRules() = delete;

    static bool usesPromptOnlyWorkspace(LumerantWorkflow workflow, bool isFreeMode);
    static bool supportsImageInput(const QueueWorkspaceState &state);

    static QueueJobListKind jobListKind(const QueueWorkspaceState &state, QueuePresentation presentation,
                                        const QList<SourceTaskGroup> &groups);
    static bool showsBatchTools(const QueueWorkspaceState &state, bool toolsCollapsed);
    static QueueHeaderControls headerControls(const QueueWorkspaceState &state, bool hasGroups, bool toolsCollapsed,
                                              QueuePresentation presentation);
    // The panel's empty state: a prompt-only queue takes no images, so it neither offers the file
    // chooser nor invites a drop.
    static QueueEmptyState panelEmptyState(const QueueWorkspaceState &state);
    // The gallery sheet has no drop target or click area: adding is its Add to Queue button.
    static QueueEmptyState sheetEmptyState();
    static bool addEnabled(const QueueWorkspaceState &state) { return !state.isRunning; }
    static bool batchActionEnabled(const QueueWorkspaceState &state, qsizetype targetCount);
    static bool showsRegenerate(const QueueWorkspaceState &state) { return !state.isFreeMode; }
    // The gallery sheet's selection switch, Select All and Invert rest during a run; the panel's
    // Select All and Invert never do.
    static bool sheetSelectionEnabled(const QueueWorkspaceState &state) { return !state.isRunning; }

    // A drag over the panel highlights it only where images are taken.
    static bool dropTargeted(const QueueWorkspaceState &state, bool dragOver);
    static bool showsDropHighlight(const QueueWorkspaceState &state, bool dropTargeted);
    // Only local file URLs reach the engine; the drop counts as accepted only when the engine took
    // an input from it.
    static bool acceptDrop(const QueueWorkspaceState &state, const QList<QUrl> &urls, const LoadItems &loadItems);

    // The layout a workflow's queue was last given, kept in the preferences so that it stays as
    // chosen when the page is made again and at the next launch. None where none was chosen, or
    // where what is stored names no layout.
    static std::optional<QueuePresentation> storedPresentation(const Preferences &preferences, LumerantWorkflow workflow);
    static void storePresentation(Preferences &preferences, LumerantWorkflow workflow, QueuePresentation presentation);
};

} // namespace lumerant
