#pragma once

#include <functional>

#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "model/HistoryRecord.h"
#include "views/common/SnapshotListModel.h"

namespace lumerant {

class Localizer;

// The history cards of the records list, one row per shown record, with every text a card shows
// ready made in the interface language.
class HistoryListModel final : public SnapshotListModel<HistoryRecord>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history page")

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        DateTextRole,
        SuccessesRole,
        FailuresRole,
        FolderNameRole,
        OutputFolderRole,
        PromptRole,
        HasPromptRole,
        ChipsRole,
        SummaryRole,
        OutputPathsRole,
        IsLegacyRole,
        ExpectedCountRole,
    };

    HistoryListModel(const Localizer &localizer, std::function<QTimeZone()> zone, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The setting chips of a card: mode, ratio, quality, format, each only when the record has it.
    static QStringList chips(const HistoryRecord &record, const Localizer &localizer);
    // The card's "historySummary" with the source and requested counts.
    static QString summary(const HistoryRecord &record, const Localizer &localizer);

private:
    const Localizer &m_localizer;
    std::function<QTimeZone()> m_zone;
};

} // namespace lumerant
