/*
 * A QML view-model that wraps a QueuePreviewNavigator for the image preview sheet. Before each
 * action it reads the listed tasks from the feed and the jobs from the engine into the navigator.
 * It then has the notifier announce the changed read-outs. A task move selects the new source in
 * the engine through the callback given to the navigator. Open and reveal act on the current
 * output path, when there is one.
 */
#include "views/queue/QueuePreviewSheetModel.h"

#include <QFileInfo>

#include "localisation/LanguageJoins.h"
#include "views/common/ArrowStep.h"
#include "views/queue/QueueDesktopActions.h"
#include "views/queue/QueueEngine.h"
#include "views/queue/QueueFeed.h"
#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

QueuePreviewSheetModel::QueuePreviewSheetModel(QueueEngine &engine, const QueueFeed &feed,
                                               const QueueDesktopActions &desktop, const QString &sourcePath,
                                               QueueFileCheck exists, const QString &promptTitle, AppLanguage language,
                                               QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_feed(feed)
    , m_desktop(desktop)
    , m_promptTitle(promptTitle)
    , m_language(language)
    , m_navigator(sourcePath, std::move(exists),
                  [&engine](const QString &path) { engine.selectSource(QUrl::fromLocalFile(path)); })
{
    readInputs();
    // Takes the state built by the first readInputs as its starting point.
    m_notifier.remember();
}

void QueuePreviewSheetModel::readInputs()
{
    QStringList listed;
    // Only the source paths are passed on; the navigator standardises them.
    for (const SourceTaskGroup &group : m_feed.sourceGroups())
        listed.append(group.sourcePath);
    m_navigator.setInputs(listed, m_engine.jobs());
}

QString QueuePreviewSheetModel::title() const
{
    const std::optional<QString> &source = m_navigator.sourcePath();
    // Without an existing source file (the prompt-only task, or a file that is gone), the title
    // falls back to promptTitle; otherwise it is the file name on a single line.
    return source ? QueueTaskPresentation::singleLine(QFileInfo(*source).fileName()) : m_promptTitle;
}

QString QueuePreviewSheetModel::spokenTask() const
{
    return LanguageJoins::phrases(m_language, {title(), taskCounter()});
}

QString QueuePreviewSheetModel::statusKey() const
{
    return QueueTaskPresentation::statusStyle(m_navigator.status()).key;
}

QUrl QueuePreviewSheetModel::sourceUrl() const
{
    const std::optional<QString> &source = m_navigator.sourcePath();
    return source ? QUrl::fromLocalFile(*source) : QUrl();
}

QUrl QueuePreviewSheetModel::currentOutputUrl() const
{
    const std::optional<QString> output = m_navigator.currentOutputPath();
    return output ? QUrl::fromLocalFile(*output) : QUrl();
}

void QueuePreviewSheetModel::setFocused(bool focused)
{
    // An unchanged value returns early, with no notify.
    if (focused == m_navigator.isFocused())
        return;
    m_navigator.setFocused(focused);
    m_notifier.notify();
}

void QueuePreviewSheetModel::refresh()
{
    // Reads the feed and the engine again, and through setInputs re-reads the files.
    readInputs();
    m_notifier.notify();
}

void QueuePreviewSheetModel::moveTask(int step)
{
    // Reads the inputs first, so the step goes over the current list and files.
    readInputs();
    m_navigator.moveTask(step);
    m_notifier.notify();
}

void QueuePreviewSheetModel::moveResult(int step)
{
    readInputs();
    m_navigator.moveResult(step);
    m_notifier.notify();
}

bool QueuePreviewSheetModel::handleKey(int key)
{
    const std::optional<ArrowStep> arrow = arrowStep(key);
    if (!arrow)
        return false;
    // A vertical arrow moves through the tasks, a horizontal one through the results.
    arrow->vertical ? moveTask(arrow->step) : moveResult(arrow->step);
    return true;
}

void QueuePreviewSheetModel::openResult()
{
    // Does nothing when the task has no existing result.
    if (const std::optional<QString> output = m_navigator.currentOutputPath())
        m_desktop.openResult(*output);
}

void QueuePreviewSheetModel::revealResult()
{
    if (const std::optional<QString> output = m_navigator.currentOutputPath())
        m_desktop.revealResult(*output);
}

} // namespace lumerant
