#pragma once

#include <optional>

#include "model/PromptPreset.h"
#include "views/common/SnapshotListModel.h"

namespace lumerant {

// The saved presets the presets page lists, in the store's order.
class PresetListModel final : public SnapshotListModel<PromptPreset>
{
    Q_OBJECT

public:
    enum Role { PresetIdRole = Qt::UserRole + 1, NameRole, PromptRole, IsBeingEditedRole };

    using SnapshotListModel::SnapshotListModel;

    void setEditingID(std::optional<QUuid> id);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::optional<QUuid> m_editingID;
};

} // namespace lumerant
