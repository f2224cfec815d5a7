/*
 * Pure static rules that turn a QueueWorkspaceState into what the queue panel, its header and the
 * gallery sheet show and enable. Almost every rule rests on usesPromptOnlyWorkspace:
 * supportsImageInput is its negation, and it gates the batch tools, the image-related header
 * buttons, the empty state and drag and drop. A running engine disables rescan, clear, batch
 * actions, the chooser and drops. The presentation chosen for each workflow is read from and
 * written to Preferences under a key of its own.
 */
#include "views/queue/QueuePanelRules.h"

#include <algorithm>

#include <QVariantMap>

#include "base/Preferences.h"
#include "base/RawValueEnum.h"

namespace lumerant {

// Face swap counts as prompt-only only in free mode; product model never does.
bool QueuePanelRules::usesPromptOnlyWorkspace(LumerantWorkflow workflow, bool isFreeMode)
{
    switch (workflow) {
    case LumerantWorkflow::promptOnly:
        return true;
    case LumerantWorkflow::faceSwap:
        return isFreeMode;
    case LumerantWorkflow::productModel:
        return false;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

bool QueuePanelRules::supportsImageInput(const QueueWorkspaceState &state)
{
    return !usesPromptOnlyWorkspace(state.workflow, state.isFreeMode);
}

QueueJobListKind QueuePanelRules::jobListKind(const QueueWorkspaceState &state, QueuePresentation presentation,
                                              const QList<SourceTaskGroup> &groups)
{
    const bool promptOnly = usesPromptOnlyWorkspace(state.workflow, state.isFreeMode);
    // Gallery applies only where images are taken; a prompt-only workspace gets a flat list
    // whatever presentation is chosen.
    if (!promptOnly && presentation == QueuePresentation::gallery)
        return QueueJobListKind::gallery;
    // all_of is true on an empty list, so no groups gives a flat list. Example: an image workflow
    // in list presentation whose groups are all prompt-only gives flatList; one group with a
    // source file gives rootSections.
    const bool onlyPromptGroup = std::all_of(groups.begin(), groups.end(),
                                             [](const SourceTaskGroup &group) { return group.isPromptOnly(); });
    return promptOnly || onlyPromptGroup ? QueueJobListKind::flatList : QueueJobListKind::rootSections;
}

bool QueuePanelRules::showsBatchTools(const QueueWorkspaceState &state, bool toolsCollapsed)
{
    return !toolsCollapsed && supportsImageInput(state);
}

QueueHeaderControls QueuePanelRules::headerControls(const QueueWorkspaceState &state, bool hasGroups,
                                                    bool toolsCollapsed, QueuePresentation presentation)
{
    const bool images = supportsImageInput(state);
    QueueHeaderControls controls;
    controls.titleTipKey = images ? QStringLiteral("taskQueueHelp") : QStringLiteral("promptTaskQueueHelp");
    controls.showsPresentationMenu = images;
    controls.showsGalleryButton = images;
    // Enabled by groups alone, separate from whether the button is shown.
    controls.galleryEnabled = hasGroups;
    controls.showsRescan = images;
    controls.rescanEnabled = !state.isRunning;
    // Clear stays visible during a run when there is input or there are jobs, but it is disabled
    // then.
    controls.showsClear = state.hasUsableInput || state.hasJobs;
    controls.clearEnabled = !state.isRunning;
    // The chevron shows the action: collapsed points down, to expand.
    controls.toolsSymbol = toolsCollapsed ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up");
    controls.toolsTipKey = toolsCollapsed ? QStringLiteral("expandTools") : QStringLiteral("collapseTools");
    const bool list = presentation == QueuePresentation::list;
    controls.presentationSymbol = list ? QStringLiteral("list.bullet") : QStringLiteral("square.grid.2x2");
    controls.presentationTipKey = list ? QStringLiteral("queueListView") : QStringLiteral("queueGalleryView");
    // Builds the rows in the shape the presentationChoices member describes; exactly one of the
    // two rows is checked, since the flags are list and !list.
    const auto choice = [](const char *value, const char *titleKey, bool checked) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("titleKey"), QString::fromLatin1(titleKey)},
                           {QStringLiteral("checked"), checked}};
    };
    controls.presentationChoices = {choice("gallery", "queueGalleryView", !list), choice("list", "queueListView", list)};
    return controls;
}

QueueEmptyState QueuePanelRules::panelEmptyState(const QueueWorkspaceState &state)
{
    // A prompt-only workspace gets the default state: no description key and no chooser.
    if (!supportsImageInput(state))
        return {};
    return {QStringLiteral("taskQueueHelp"), !state.isRunning};
}

QueueEmptyState QueuePanelRules::sheetEmptyState()
{
    return {QStringLiteral("addQueueHelp"), false};
}

bool QueuePanelRules::batchActionEnabled(const QueueWorkspaceState &state, qsizetype targetCount)
{
    // Zero targets, or a run in progress, disables the action.
    return targetCount > 0 && !state.isRunning;
}

bool QueuePanelRules::dropTargeted(const QueueWorkspaceState &state, bool dragOver)
{
    return dragOver && supportsImageInput(state);
}

bool QueuePanelRules::showsDropHighlight(const QueueWorkspaceState &state, bool dropTargeted)
{
    // Checks image input again, so a dropTargeted flag that was passed in cannot light up a
    // prompt-only panel.
    return dropTargeted && supportsImageInput(state) && !state.isRunning;
}

bool QueuePanelRules::acceptDrop(const QueueWorkspaceState &state, const QList<QUrl> &urls, const LoadItems &loadItems)
{
    if (!supportsImageInput(state) || state.isRunning)
        return false;
    QList<QUrl> files;
    // Non-local URLs are discarded here; when none are left, loadItems is not called at all.
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(files), [](const QUrl &url) { return url.isLocalFile(); });
    // A count of zero or less means the engine took nothing, so the drop is refused.
    return !files.isEmpty() && loadItems(files) > 0;
}

namespace {

QString presentationKey(LumerantWorkflow workflow)
{
    // Each workflow gets its own key, so each workflow's layout is remembered separately.
    return QStringLiteral("queueLayout.") + rawValue(workflow);
}

const QString galleryValue = QStringLiteral("gallery");
const QString listValue = QStringLiteral("list");

} // namespace

std::optional<QueuePresentation> QueuePanelRules::storedPresentation(const Preferences &preferences, LumerantWorkflow workflow)
{
    const std::optional<QString> stored = preferences.string(presentationKey(workflow));
    // A missing value (nullopt) equals neither string, so it falls through to nullopt just as any
    // other stored text does.
    if (stored == galleryValue)
        return QueuePresentation::gallery;
    if (stored == listValue)
        return QueuePresentation::list;
    return std::nullopt;
}

void QueuePanelRules::storePresentation(Preferences &preferences, LumerantWorkflow workflow, QueuePresentation presentation)
{
    // Every presentation other than gallery is stored as the list value.
    preferences.setString(presentationKey(workflow), presentation == QueuePresentation::gallery ? galleryValue : listValue);
}

} // namespace lumerant
