/*
 * Serves the snapshot's presets to QML by role and marks the one row whose id matches the preset
 * under edit.
 */
#include "views/presets/PresetListModel.h"

namespace lumerant {

void PresetListModel::setEditingID(std::optional<QUuid> id)
{
    // An unchanged id returns early, so repeated calls refresh no rows.
    if (id == m_editingID)
        return;
    m_editingID = id;
    allRowsChanged();
}

QVariant PresetListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PromptPreset &preset = rowAt(index.row());
    switch (role) {
    case PresetIdRole:
        return preset.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return preset.name;
    case PromptRole:
        return preset.prompt;
    case IsBeingEditedRole:
        // With no preset under edit, the empty optional equals no id, so every row reads false.
        return m_editingID == preset.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const
{
    return {{PresetIdRole, "presetId"}, {NameRole, "name"}, {PromptRole, "prompt"}, {IsBeingEditedRole, "isBeingEdited"}};
}

} // namespace lumerant
