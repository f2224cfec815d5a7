/*
 * Drives the presets page. Editor changes all go through setEditor, which also moves the list
 * model's edit mark. Store changes and query changes both refill the model through updateList.
 * Saves and deletes hand the store's task to a static coroutine that holds the page and the root
 * only as QPointers and carries the values taken at the click. The result is applied only if the
 * page still exists and its editor still matches those values. After each change the notifier is
 * told, so the derived read-outs such as counts, body and save state can be announced.
 */
#include "views/presets/PresetsPage.h"

#include "library/LibraryStore.h"
#include "localisation/Localizer.h"
#include "views/common/PlainTextClipboard.h"
#include "views/presets/PresetListModel.h"
#include "views/root/RootViewLink.h"
#include "views/common/SearchText.h"

namespace lumerant {

PresetsPage::PresetsPage(LibraryStore &library, Localizer &localizer, RootViewLink *root, QObject *parent)
    : QObject(parent), m_library(library), m_localizer(localizer), m_root(root), m_presets(new PresetListModel(this))
{
    connect(&library, &LibraryStore::presetsChanged, this, [this] {
        // The revision rises before the refill, so the model is handed a new number with the
        // store's new list.
        ++m_presetsRevision;
        updateList();
    });
    // The counts are texts of the interface language.
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    // The model is filled once here, because no store signal has fired yet when QML first reads
    // it.
    updateList();
    m_notifier.remember();
}

PresetsPage::~PresetsPage() = default;

void PresetsPage::setName(const QString &name)
{
    // Going through setEditor keeps the edit id and the text as they are and leaves signalling to
    // one place.
    if (name != m_name)
        setEditor(m_editingID, name, m_text);
}

void PresetsPage::setText(const QString &text)
{
    if (text != m_text)
        setEditor(m_editingID, m_name, text);
}

QString PresetsPage::editingIDText() const
{
    return m_editingID ? m_editingID->toString(QUuid::WithoutBraces) : QString();
}

bool PresetsPage::saveEnabled() const
{
    // A name or prompt of only spaces keeps saving off; for example, "  " trims to empty.
    return !m_name.trimmed().isEmpty() && !m_text.trimmed().isEmpty();
}

void PresetsPage::setPresetEditorFocused(bool focused)
{
    if (focused == m_presetEditorFocused)
        return;
    m_presetEditorFocused = focused;
    Q_EMIT presetEditorFocusedChanged();
    // Focus feeds promptPlaceholderVisible, so the derived read-outs are told as well.
    m_notifier.notify();
}

void PresetsPage::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    // A new query refills the model without raising the revision, because the store's list is the
    // same.
    updateList();
}

QList<qsizetype> PresetsPage::filteredPositions() const
{
    // The query is folded once and tested against the folded name and the folded prompt of each
    // preset; an empty folded query keeps every preset.
    const QString query = SearchText::foldedQuery(m_query);
    const QList<PromptPreset> &presets = m_library.presets();
    QList<qsizetype> matching;
    for (qsizetype at = 0; at < presets.size(); ++at) {
        if (query.isEmpty() || SearchText::contains(SearchText::folded(presets[at].name), query)
            || SearchText::contains(SearchText::folded(presets[at].prompt), query))
            matching.append(at);
    }
    // Positions rather than copies are returned, so the model and filteredPresets can index the
    // store's list.
    return matching;
}

QList<PromptPreset> PresetsPage::filteredPresets() const
{
    QList<PromptPreset> matching;
    // The positions come from the same store list, so each index is in range while that list is
    // unchanged.
    for (const qsizetype at : filteredPositions())
        matching.append(m_library.presets()[at]);
    return matching;
}

PresetsPage::Body PresetsPage::body() const
{
    // This is tested first because an empty store also leaves the model empty, which would
    // otherwise read as NoResults.
    if (m_library.presets().isEmpty())
        return Body::NoPresets;
    return m_presets->rowCount() == 0 ? Body::NoResults : Body::List;
}

// The model shows the matching presets, so its rows count them without searching again.
qsizetype PresetsPage::filteredCount() const
{
    return m_presets->rowCount();
}

qsizetype PresetsPage::totalCount() const
{
    return m_library.presets().size();
}

QString PresetsPage::totalCountText() const
{
    return m_localizer.countText(QStringLiteral("presetTotalCount"), totalCount());
}

QString PresetsPage::filteredCountText() const
{
    return m_localizer.counted(QStringLiteral("totalItemCount"), filteredCount());
}

void PresetsPage::savePreset()
{
    const QString name = m_name.trimmed();
    // Only the name is checked here; the trimmed name is stored, and the prompt is stored as
    // typed.
    if (name.isEmpty())
        return;
    PromptPreset preset;
    // In edit mode the preset takes the edited id; otherwise it keeps the id a fresh PromptPreset
    // has.
    if (m_editingID)
        preset.id = *m_editingID;
    preset.name = name;
    preset.prompt = m_text;
    QCoro::Task<bool> save = m_library.savePreset(preset);
    // The editing id is taken now, so later typing cannot change which editor state the answer is
    // compared with; the store is the context object, so the task is followed for as long as the
    // store lives.
    QCoro::connect(finishSave(this, m_root, std::move(save), preset, m_editingID), &m_library, [] {});
}

void PresetsPage::cancelEdit()
{
    // Leaving edit mode also empties the name and the text.
    setEditor(std::nullopt, QString(), QString());
}

void PresetsPage::editPreset(const QString &presetId)
{
    // An unknown or malformed id finds nothing and leaves the editor as it is.
    if (const std::optional<PromptPreset> preset = presetById(presetId))
        setEditor(preset->id, preset->name, preset->prompt);
}

void PresetsPage::deletePreset(const QString &presetId)
{
    const QUuid id(presetId);
    // A malformed id parses to the null QUuid and never reaches the store.
    if (id.isNull())
        return;
    QCoro::Task<bool> removal = m_library.deletePreset(id);
    // Whether this preset was under edit is taken at the click and passed along.
    QCoro::connect(finishDelete(this, std::move(removal), id, m_editingID == id), &m_library, [] {});
}

void PresetsPage::copyPrompt(const QString &presetId)
{
    if (const std::optional<PromptPreset> preset = presetById(presetId))
        copyPlainText(preset->prompt);
}

void PresetsPage::usePreset(const QString &presetId)
{
    const std::optional<PromptPreset> preset = presetById(presetId);
    // Nothing happens for an unknown id or once the root link is gone.
    if (!preset || !m_root)
        return;
    m_root->setPromptOnlyPrompt(preset->prompt);
    m_root->showPromptOnlyWorkspace();
}

std::optional<PromptPreset> PresetsPage::presetById(const QString &presetId) const
{
    // A malformed id becomes the null QUuid, which can only match a preset whose id is null.
    const QUuid id(presetId);
    for (const PromptPreset &preset : m_library.presets()) {
        if (preset.id == id)
            return preset;
    }
    return std::nullopt;
}

void PresetsPage::setEditor(std::optional<QUuid> id, const QString &name, const QString &text)
{
    // An identical state returns early, so no signal fires.
    if (id == m_editingID && name == m_name && text == m_text)
        return;
    // The change flags are taken before the fields are assigned, because afterwards the fields
    // hold the new values.
    const bool nameMoved = name != m_name;
    const bool textMoved = text != m_text;
    m_editingID = id;
    m_name = name;
    m_text = text;
    m_presets->setEditingID(id);
    // Name and text are emitted here because the notifier was given them as signals it leaves
    // alone; the editing id and the other read-outs are left to the notifier.
    if (nameMoved)
        Q_EMIT nameChanged();
    if (textMoved)
        Q_EMIT textChanged();
    m_notifier.notify();
}

void PresetsPage::updateList()
{
    // The model gets the whole store list, its revision and the positions that match.
    m_presets->show(m_library.presets(), m_presetsRevision, filteredPositions());
    m_notifier.notify();
}

QCoro::Task<> PresetsPage::finishSave(QPointer<PresetsPage> self, QPointer<RootViewLink> root, QCoro::Task<bool> save,
                                      PromptPreset preset, std::optional<QUuid> editingAtClick)
{
    const bool saved = co_await std::move(save);
    // The root is its own QPointer, so the saved prompt reaches it even when the page is already
    // gone.
    if (saved && root)
        root->setPromptOnlyPrompt(preset.prompt);
    if (!self)
        co_return;
    // Only an editor that still holds what was saved is emptied; later typing is kept.
    if (saved && self->m_editingID == editingAtClick && self->m_name.trimmed() == preset.name
        && self->m_text == preset.prompt)
        self->setEditor(std::nullopt, QString(), QString());
    // This is emitted whether or not the save succeeded.
    Q_EMIT self->operationFinished();
}

QCoro::Task<> PresetsPage::finishDelete(QPointer<PresetsPage> self, QCoro::Task<bool> removal, QUuid id, bool wasEditing)
{
    const bool removed = co_await std::move(removal);
    if (!self)
        co_return;
    // The editor is emptied only if the deleted preset was under edit at the click and still is,
    // so an editor that moved to another preset keeps its content.
    if (removed && wasEditing && self->m_editingID == id)
        self->setEditor(std::nullopt, QString(), QString());
    Q_EMIT self->operationFinished();
}

} // namespace lumerant
