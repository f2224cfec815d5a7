#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "model/AppLanguage.h"
#include "model/GenerationOptions.h"
#include "views/queue/QueuePanelRules.h"
#include "views/queue/QueueProjection.h"

namespace lumerant {

// Colour roles, named as the theme's colours: QML reads them as `Theme.colors[name]`.
enum class QueueColorRole { primary, secondary, white, coral, green, red };

// The theme's name of a colour role.
QString queueColorName(QueueColorRole role);

// How a status shows; QML reads the colours by their theme names.
struct QueueStatusStyle
{
    Q_GADGET
    QML_VALUE_TYPE(queueStatusStyle)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString rowColor READ rowColorName)
    Q_PROPERTY(QString badgeColor READ badgeColorName)
    Q_PROPERTY(double badgeOpacity MEMBER badgeOpacity)
    Q_PROPERTY(QString badgeTextColor READ badgeTextColorName)

public:
    QString rowColorName() const { return queueColorName(rowColor); }
    QString badgeColorName() const { return queueColorName(badgeColor); }
    QString badgeTextColorName() const { return queueColorName(badgeTextColor); }

    QString key;
    // Row status line and the list's counts line use `rowColor`; the card badge the rest.
    QueueColorRole rowColor = QueueColorRole::secondary;
    QueueColorRole badgeColor = QueueColorRole::secondary;
    double badgeOpacity = 0.16;
    QueueColorRole badgeTextColor = QueueColorRole::primary;
};

// What a card's click on its image area does.
struct QueueOpenEffect
{
    std::optional<QString> selectSource;
    bool toggleSelection = false;
    std::optional<QString> previewSourcePath;

    bool operator==(const QueueOpenEffect &) const = default;
};

// The flags of one gallery card or list row; texts come from QueueTexts.
struct QueueTaskFlags
{
    bool isPromptOnly = false;
    bool selected = false;
    bool canEdit = false;
    bool canRegenerate = false;
    bool canReveal = false;
    // A row click selects this source; the prompt-only row selects nothing.
    std::optional<QString> clickSelects;
};

class QueueTaskPresentation
{
public:
    // Errors are shown verbatim up to this many characters.
    static constexpr qsizetype errorTextLimit = 1000;

    QueueTaskPresentation() = delete;

    static QueueStatusStyle statusStyle(JobStatus status);
    static QueueColorRole countsColor(const QueueGroupMetrics &metrics);
    static QueueTaskFlags flags(const SourceTaskGroup &group, const QueueWorkspaceState &state,
                                const QSet<QString> &selected);
    static QueueOpenEffect cardOpen(const SourceTaskGroup &group, bool selectionMode);
    // The row of the engine's selected source is highlighted.
    static bool isHighlighted(const SourceTaskGroup &group, const std::optional<QString> &selectedSourcePath);

    // "#3: message", one per failed job with an error text, in job order, each error capped.
    static QStringList errorLines(AppLanguage language, const QList<ImageJob> &jobs);
    // A file name as one line of plain text: line breaks and other controls become spaces and
    // direction overrides are dropped, so a name cannot break or reorder the row around it.
    static QString singleLine(const QString &text);
    // The last path component as one line; "AI-generated" for the prompt-only group.
    static QString displayName(const QString &sourcePath, const QString &promptTitle);
    // "Completed 2/4 · Failed 1" ("完了2/4・失敗1" in Japanese)
    static QString countsLine(AppLanguage language, const QueueGroupMetrics &metrics);
    // What a screen reader reads of a row beside its title: its place in the list, then what the row
    // shows, the counts line, the status word and the error lines ("3 of 30 · Completed 1/2 ·
    // Failed 1 · Failed · #2: timed out"), joined as the language lists them.
    static QString rowDescription(AppLanguage language, const QString &position, const QueueGroupMetrics &metrics,
                                  const QStringList &errorLines);
    // What a screen reader reads of a gallery card's image area: its title and status word, joined
    // as the language joins phrases ("a.png, Completed", "a.png、完了").
    static QString cardName(AppLanguage language, const QString &title, JobStatus status);
    // What a screen reader reads of a root folder's header: the folder and how many of its images
    // the list shows ("/photos/a, 2 images", "/photos/a、2枚").
    static QString sectionName(AppLanguage language, const QString &title, int imageCount);
    // What the task's buttons name as the task they act on: its file, or the prompt-only task by
    // what it is ("Remove the AI-generated task"), where its title alone would read as an action.
    static QString actionSubject(AppLanguage language, bool isPromptOnly, const QString &title);
    // "Waiting 3 / ∞"
    static QString waitingCount(AppLanguage language, int standbyCount);
    // The gallery sheet's "Selected 2".
    static QString selectedCountLine(AppLanguage language, qsizetype targetCount);
    // Where a preview's task or result stands among those it steps through, as a screen reader
    // reads it too: "2 of 5", "1,234 of 10,000" ("第 2 张，共 5 张"); "0 of 0" when there is nothing
    // to step through, "– of 5" for one that has no place among them.
    static QString counter(AppLanguage language, std::optional<qsizetype> index, qsizetype count);
    // Where an entry of a list stands among the list's entries of its kind: "3 of 30".
    static QString listPosition(AppLanguage language, qsizetype index, qsizetype count);
};

} // namespace lumerant
