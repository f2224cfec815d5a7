#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "base/PropertyChangeNotifier.h"
#include "model/PromptPreset.h"

namespace lumerant {

class LibraryStore;
class Localizer;
class PresetListModel;
class RootViewLink;

// The presets page's object, made with the page and dropped with it: the editor (new or edit
// mode), the search, the counts and the list of saved presets. Saves and deletes run to their end
// even after the page has gone; each acts on the values taken at the click, and empties the
// editor only if the editor still holds what was saved or still edits what was deleted.
class PresetsPage final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with its page")
    Q_MOC_INCLUDE("views/presets/PresetListModel.h")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString editingID READ editingIDText NOTIFY editingIDChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY saveEnabledChanged)
    Q_PROPERTY(bool presetEditorFocused READ presetEditorFocused WRITE setPresetEditorFocused NOTIFY presetEditorFocusedChanged)
    Q_PROPERTY(bool promptPlaceholderVisible READ promptPlaceholderVisible NOTIFY promptPlaceholderVisibleChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(qsizetype totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(qsizetype filteredCount READ filteredCount NOTIFY filteredCountChanged)
    Q_PROPERTY(QString totalCountText READ totalCountText NOTIFY totalCountTextChanged)
    Q_PROPERTY(QString filteredCountText READ filteredCountText NOTIFY filteredCountTextChanged)
    // Object types with their namespace: QML tooling matches a property's type by its full name.
    Q_PROPERTY(lumerant::PresetListModel *presets READ presetsObject CONSTANT)

public:
    // What the list card shows: no presets saved at all, none that matches, or the list.
    enum class Body { NoPresets, NoResults, List };
    Q_ENUM(Body)

    PresetsPage(LibraryStore &library, Localizer &localizer, RootViewLink *root, QObject *parent = nullptr);
    ~PresetsPage() override;
    PresetsPage(const PresetsPage &) = delete;
    PresetsPage &operator=(const PresetsPage &) = delete;

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    std::optional<QUuid> editingID() const { return m_editingID; }
    QString editingIDText() const;
    bool isEditing() const { return m_editingID.has_value(); }
    bool saveEnabled() const;
    bool presetEditorFocused() const { return m_presetEditorFocused; }
    void setPresetEditorFocused(bool focused);
    bool promptPlaceholderVisible() const { return m_text.isEmpty() && !m_presetEditorFocused; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);

    // The presets that match the search, in the store's order.
    QList<PromptPreset> filteredPresets() const;
    // Their positions in the store's list.
    QList<qsizetype> filteredPositions() const;
    Body body() const;
    qsizetype totalCount() const;
    qsizetype filteredCount() const;
    QString totalCountText() const;
    QString filteredCountText() const;
    PresetListModel &presets() const { return *m_presets; }
    PresetListModel *presetsObject() const { return m_presets; }

    Q_INVOKABLE void savePreset();
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void editPreset(const QString &presetId);
    Q_INVOKABLE void deletePreset(const QString &presetId);
    Q_INVOKABLE void copyPrompt(const QString &presetId);
    Q_INVOKABLE void usePreset(const QString &presetId);

Q_SIGNALS:
    void nameChanged();
    void textChanged();
    void editingIDChanged();
    void isEditingChanged();
    void saveEnabledChanged();
    void presetEditorFocusedChanged();
    void promptPlaceholderVisibleChanged();
    void queryChanged();
    void bodyChanged();
    void totalCountChanged();
    void filteredCountChanged();
    void totalCountTextChanged();
    void filteredCountTextChanged();
    // A save or delete started from this page has its answer and has been applied.
    void operationFinished();

private:
    std::optional<PromptPreset> presetById(const QString &presetId) const;
    void setEditor(std::optional<QUuid> id, const QString &name, const QString &text);
    void updateList();
    static QCoro::Task<> finishSave(QPointer<PresetsPage> self, QPointer<RootViewLink> root, QCoro::Task<bool> save,
                                    PromptPreset preset, std::optional<QUuid> editingAtClick);
    static QCoro::Task<> finishDelete(QPointer<PresetsPage> self, QCoro::Task<bool> removal, QUuid id, bool wasEditing);

    LibraryStore &m_library;
    Localizer &m_localizer;
    QPointer<RootViewLink> m_root;
    QString m_name;
    QString m_text;
    std::optional<QUuid> m_editingID;
    QString m_query;
    bool m_presetEditorFocused = false;
    // Names the store's list the model shows; raised with every change of it.
    quint64 m_presetsRevision = 0;
    PresetListModel *m_presets;
    // The read-outs derived from the editor, the store's list and the language; what QML sets
    // announces itself.
    PropertyChangeNotifier m_notifier{*this, {"nameChanged", "textChanged", "presetEditorFocusedChanged", "queryChanged"}};
};

} // namespace lumerant
