#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>

#include "model/PromptPreset.h"
#include "views/common/SnapshotListModel.h"

namespace lumerant {

// The saved presets the presets page lists, in the store's order.
class PresetListModel final : public SnapshotListModel<PromptPreset>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the presets page")

public:
    enum Role { PresetIdRole = Qt::UserRole + 1, NameRole, PromptRole, IsBeingEditedRole };

    // Made by its page only: a model QML could make would show nothing.
    explicit PresetListModel(QObject *parent) : SnapshotListModel(parent) {}

    void setEditingID(std::optional<QUuid> id);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::optional<QUuid> m_editingID;
};

} // namespace lumerant
