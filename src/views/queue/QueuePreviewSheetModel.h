#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "base/PropertyChangeNotifier.h"
#include "views/queue/QueuePreviewNavigator.h"

namespace lumerant {

class QueueDesktopActions;
class QueueEngine;
class QueueFeed;

// The image preview sheet's view-model: the navigator over the tasks the queue lists and the
// engine's jobs, with the open and reveal actions of the shown result. Each read-out is announced
// when it changes; the owner calls refresh() when the engine publishes, when the queue is projected
// again and when the window activates.
class QueuePreviewSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the queue's view-model for an open sheet")
    Q_DISABLE_COPY_MOVE(QueuePreviewSheetModel)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY statusKeyChanged)
    Q_PROPERTY(QUrl sourceUrl READ sourceUrl NOTIFY sourceUrlChanged)
    Q_PROPERTY(QUrl currentOutputUrl READ currentOutputUrl NOTIFY currentOutputUrlChanged)
    Q_PROPERTY(QString taskCounter READ taskCounter NOTIFY taskCounterChanged)
    Q_PROPERTY(QString resultCounter READ resultCounter NOTIFY resultCounterChanged)
    // The task shown and where it stands among the tasks, "shoe-03.jpg, 3 / 3": what a screen
    // reader says as the arrows step from task to task.
    Q_PROPERTY(QString spokenTask READ spokenTask NOTIFY spokenTaskChanged)
    Q_PROPERTY(bool canPreviousTask READ canPreviousTask NOTIFY canPreviousTaskChanged)
    Q_PROPERTY(bool canNextTask READ canNextTask NOTIFY canNextTaskChanged)
    Q_PROPERTY(bool canPreviousResult READ canPreviousResult NOTIFY canPreviousResultChanged)
    Q_PROPERTY(bool canNextResult READ canNextResult NOTIFY canNextResultChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    // The task shown now, as the queue's cards name it: where the keys go back to when the sheet
    // closes.
    Q_PROPERTY(QString shownSourcePath READ shownSourcePath NOTIFY shownSourcePathChanged)

public:
    // `promptTitle` names the prompt-only task and a task whose source file is gone, and the
    // counters are written in `language`. `feed` lists the tasks in the queue's order, with its
    // search applied.
    QueuePreviewSheetModel(QueueEngine &engine, const QueueFeed &feed, const QueueDesktopActions &desktop,
                           const QString &sourcePath, QueueFileCheck exists, const QString &promptTitle,
                           AppLanguage language, QObject *parent = nullptr);

    QString title() const;
    QString statusKey() const;
    QUrl sourceUrl() const;
    QUrl currentOutputUrl() const;
    QString taskCounter() const { return m_navigator.taskCounter(m_language); }
    QString resultCounter() const { return m_navigator.resultCounter(m_language); }
    QString spokenTask() const;
    bool canPreviousTask() const { return m_navigator.canMoveTask(-1); }
    bool canNextTask() const { return m_navigator.canMoveTask(1); }
    bool canPreviousResult() const { return m_navigator.canMoveResult(-1); }
    bool canNextResult() const { return m_navigator.canMoveResult(1); }
    bool focused() const { return m_navigator.isFocused(); }
    QString shownSourcePath() const { return m_navigator.currentSourcePath(); }
    void setFocused(bool focused);

    const QueuePreviewNavigator &navigator() const { return m_navigator; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void moveTask(int step);
    Q_INVOKABLE void moveResult(int step);
    // The arrow keys: up and down step through the tasks, left and right through the results.
    // False for any other key, which the sheet leaves to its other handlers.
    Q_INVOKABLE bool handleKey(int key);
    // Both check the file again first; a result that is no longer a safe image does nothing.
    Q_INVOKABLE void openResult();
    Q_INVOKABLE void revealResult();

Q_SIGNALS:
    void titleChanged();
    void statusKeyChanged();
    void sourceUrlChanged();
    void currentOutputUrlChanged();
    void taskCounterChanged();
    void resultCounterChanged();
    void spokenTaskChanged();
    void canPreviousTaskChanged();
    void canNextTaskChanged();
    void canPreviousResultChanged();
    void canNextResultChanged();
    void focusedChanged();
    void shownSourcePathChanged();

private:
    void readInputs();

    QueueEngine &m_engine;
    const QueueFeed &m_feed;
    const QueueDesktopActions &m_desktop;
    QString m_promptTitle;
    AppLanguage m_language;
    QueuePreviewNavigator m_navigator;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
