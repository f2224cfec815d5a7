/*
 * Builds the cards of the history list from record snapshots. It makes each card's texts in data()
 * at the moment a view reads them rather than storing them. Dates use the zone asked of the
 * callback on each read and the locale of the current interface language, so a language change
 * only needs every row read again. chips() and summary() are static, so the same texts can be made
 * from a record and a Localizer without a model.
 */
#include "views/history/HistoryListModel.h"

#include <QDir>
#include <QFileInfo>

#include "localisation/AspectRatioTitles.h"
#include "localisation/Localizer.h"
#include "views/common/LocaleDates.h"

namespace lumerant {

namespace {

// An ImageOutputQuality value outside the three handled cases falls through the switch and gets an
// empty key.
QString qualityKey(ImageOutputQuality quality)
{
    switch (quality) {
    case ImageOutputQuality::low:
        return QStringLiteral("qualityLow");
    case ImageOutputQuality::medium:
        return QStringLiteral("qualityMedium");
    case ImageOutputQuality::high:
        return QStringLiteral("qualityHigh");
    }
    return {};
}

} // namespace

HistoryListModel::HistoryListModel(const Localizer &localizer, std::function<QTimeZone()> zone, QObject *parent)
    : SnapshotListModel(parent), m_localizer(localizer), m_zone(std::move(zone))
{
    // Chips, summary and date text are all made in the current language at read time, so after a
    // language change allRowsChanged() is enough for views to show the new texts.
    connect(&localizer, &Localizer::languageChanged, this, [this] { allRowsChanged(); });
}

QStringList HistoryListModel::chips(const HistoryRecord &record, const Localizer &localizer)
{
    QStringList chips;
    if (record.mode)
        chips.append(localizer.t(rawValue(*record.mode)));
    // The original ratio has no ratio text: an empty chip would say nothing, so there is none.
    if (record.ratio && !ratioText(*record.ratio).isEmpty())
        chips.append(ratioText(*record.ratio));
    if (record.quality)
        chips.append(localizer.t(qualityKey(*record.quality)));
    if (record.outputFormat)
        chips.append(rawValue(*record.outputFormat).toUpper());
    return chips;
}

QString HistoryListModel::summary(const HistoryRecord &record, const Localizer &localizer)
{
    // The placeholders are replaced literally, so a translation may place %1 and %2 in either
    // order or repeat them; both counts are written by Localizer::number in the current language.
    return localizer.t(QStringLiteral("historySummary"))
        .replace(QLatin1String("%1"), Localizer::number(record.imageCount, localizer.language()))
        .replace(QLatin1String("%2"), Localizer::number(record.requestedCount, localizer.language()));
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    // Only a valid index with no parent gets data; anything else gets an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const HistoryRecord &record = rowAt(index.row());
    switch (role) {
    case RecordIdRole:
        return record.id.toString(QUuid::WithoutBraces);
    case DateTextRole:
        return LocaleDates::mediumDateShortTime(record.date, Localizer::localeName(m_localizer.language()), m_zone());
    case SuccessesRole:
        return record.successes;
    case FailuresRole:
        return record.failures;
    case FolderNameRole:
        // cleanPath drops a trailing separator first, so "/a/b/" becomes "/a/b" and the folder
        // name is "b" rather than empty.
        return QFileInfo(QDir::cleanPath(record.outputFolder)).fileName();
    case OutputFolderRole:
        return record.outputFolder;
    case PromptRole:
        return record.prompt;
    case HasPromptRole:
        return !record.prompt.isEmpty();
    case ChipsRole:
        return chips(record, m_localizer);
    case SummaryRole:
        return summary(record, m_localizer);
    case OutputPathsRole:
        return record.outputPaths.value_or(QStringList());
    case IsLegacyRole:
        // A record without outputPaths is legacy; the role before gives it an empty list.
        return !record.outputPaths.has_value();
    case ExpectedCountRole:
        // The success count is the number of images the card expects, so a record with zero
        // successes makes the thumbnail say there is no preview instead of a missing image.
        return record.successes;
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {
        {RecordIdRole, "recordId"},       {DateTextRole, "dateText"},     {SuccessesRole, "successes"},
        {FailuresRole, "failures"},       {FolderNameRole, "folderName"}, {OutputFolderRole, "outputFolder"},
        {PromptRole, "prompt"},           {HasPromptRole, "hasPrompt"},   {ChipsRole, "chips"},
        {SummaryRole, "summary"},         {OutputPathsRole, "outputPaths"}, {IsLegacyRole, "isLegacy"},
        {ExpectedCountRole, "expectedCount"},
    };
}

} // namespace lumerant
