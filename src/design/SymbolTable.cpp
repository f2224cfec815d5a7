/*
 * Translates the symbol names used by the interface into a font ligature, plus an optional badge
 * ligature drawn with it. The table is built once, on first use, as a function-local static.
 * glyph() looks a name up in it, and Symbols::ligature() and badge() return the two parts, each
 * empty for unknown names. Every symbol name returned by statusCapsuleLook() and
 * verificationLook() has a row here.
 */
#include "design/SymbolTable.h"

namespace lumerant {

// Exact, case-sensitive lookup that returns a copy of the entry, or nullopt when the name has no
// row.
std::optional<SymbolGlyph> SymbolTable::glyph(const QString &symbolName)
{
    // Both calls return the same static hash, so comparing against its constEnd() is valid.
    const auto found = entries().constFind(symbolName);
    if (found == entries().constEnd())
        return std::nullopt;
    return *found;
}

const QHash<QString, SymbolGlyph> &SymbolTable::entries()
{
    // C++ initialises a function-local static once, even with concurrent first calls, and the
    // table then lives until program exit; a new symbol needs a new row here.
    static const QHash<QString, SymbolGlyph> table = [] {
        // Plain rows leave the badge empty, so callers draw a single glyph.
        const auto plain = [](const char *ligature) { return SymbolGlyph{QString::fromLatin1(ligature), {}}; };
        // Badged rows pair a base ligature with a badge ligature, e.g.
        // "clock.badge.exclamationmark" gives "schedule" with the badge "error".
        const auto badged = [](const char *ligature, const char *badge) {
            return SymbolGlyph{QString::fromLatin1(ligature), QString::fromLatin1(badge)};
        };
        // Whether a row is badged is set per row, not by its name: "photo.badge.exclamationmark"
        // is plain, while "lock.doc" is badged. Several names share one ligature, such as
        // "checkmark.seal" and "checkmark.seal.fill", so the mapping cannot be reversed.
        return QHash<QString, SymbolGlyph>{
            {QStringLiteral("apple.logo"), plain("apple")},
            {QStringLiteral("arrow.clockwise"), plain("refresh")},
            {QStringLiteral("arrow.down.circle"), plain("arrow_circle_down")},
            {QStringLiteral("arrow.down.circle.badge.exclamationmark"), badged("arrow_circle_down", "error")},
            {QStringLiteral("arrow.down.circle.fill"), plain("download_for_offline")},
            {QStringLiteral("arrow.left.arrow.right"), plain("swap_horiz")},
            {QStringLiteral("arrow.triangle.2.circlepath"), plain("sync")},
            {QStringLiteral("arrow.up.arrow.down"), plain("swap_vert")},
            {QStringLiteral("arrow.up.forward.app"), plain("open_in_browser")},
            {QStringLiteral("arrow.up.left.and.arrow.down.right"), plain("open_in_full")},
            {QStringLiteral("arrow.up.right.square"), plain("open_in_new")},
            {QStringLiteral("arrow.uturn.forward"), plain("redo")},
            {QStringLiteral("bell.badge"), plain("notifications_active")},
            {QStringLiteral("building.2"), plain("domain")},
            {QStringLiteral("building.2.fill"), plain("corporate_fare")},
            {QStringLiteral("calendar"), plain("calendar_today")},
            {QStringLiteral("camera.aperture"), plain("camera")},
            {QStringLiteral("camera.fill"), plain("photo_camera")},
            {QStringLiteral("chart.bar.xaxis"), plain("bar_chart")},
            {QStringLiteral("checkmark"), plain("check")},
            {QStringLiteral("checkmark.circle"), plain("check_circle_outline")},
            {QStringLiteral("checkmark.circle.fill"), plain("check_circle")},
            {QStringLiteral("checkmark.seal"), plain("verified")},
            {QStringLiteral("checkmark.seal.fill"), plain("verified")},
            {QStringLiteral("checkmark.shield.fill"), plain("verified_user")},
            {QStringLiteral("chevron.down"), plain("expand_more")},
            {QStringLiteral("chevron.down.circle.fill"), plain("arrow_circle_down")},
            {QStringLiteral("chevron.left"), plain("chevron_left")},
            {QStringLiteral("chevron.left.circle.fill"), plain("arrow_circle_left")},
            {QStringLiteral("chevron.right"), plain("chevron_right")},
            {QStringLiteral("chevron.right.circle.fill"), plain("arrow_circle_right")},
            {QStringLiteral("chevron.up"), plain("expand_less")},
            {QStringLiteral("chevron.up.chevron.down"), plain("unfold_more")},
            {QStringLiteral("chevron.up.circle.fill"), plain("arrow_circle_up")},
            {QStringLiteral("circle"), plain("radio_button_unchecked")},
            {QStringLiteral("circle.fill"), plain("circle")},
            {QStringLiteral("circle.lefthalf.filled"), plain("contrast")},
            {QStringLiteral("clock"), plain("schedule")},
            {QStringLiteral("clock.arrow.circlepath"), plain("history")},
            {QStringLiteral("clock.badge.checkmark"), badged("schedule", "check_circle")},
            {QStringLiteral("clock.badge.exclamationmark"), badged("schedule", "error")},
            {QStringLiteral("clock.fill"), plain("watch_later")},
            {QStringLiteral("cloud"), plain("cloud_queue")},
            {QStringLiteral("cloud.fill"), plain("cloud")},
            {QStringLiteral("creditcard.fill"), plain("credit_card")},
            {QStringLiteral("doc.on.doc"), plain("content_copy")},
            {QStringLiteral("doc.richtext"), plain("article")},
            {QStringLiteral("doc.text"), plain("description")},
            {QStringLiteral("ellipsis.circle.fill"), plain("pending")},
            {QStringLiteral("envelope"), plain("mail_outline")},
            {QStringLiteral("equal.circle.fill"), plain("drag_handle")},
            {QStringLiteral("exclamationmark.circle"), plain("error_outline")},
            {QStringLiteral("exclamationmark.circle.fill"), plain("error")},
            {QStringLiteral("exclamationmark.triangle"), plain("warning_amber")},
            {QStringLiteral("exclamationmark.triangle.fill"), plain("warning")},
            {QStringLiteral("externaldrive"), plain("storage")},
            {QStringLiteral("externaldrive.badge.exclamationmark"), badged("storage", "error")},
            {QStringLiteral("face.smiling.inverse"), plain("face")},
            {QStringLiteral("folder"), plain("folder_open")},
            {QStringLiteral("folder.badge.plus"), plain("create_new_folder")},
            {QStringLiteral("folder.badge.questionmark"), badged("folder", "help")},
            {QStringLiteral("folder.fill"), plain("folder")},
            {QStringLiteral("g.circle.fill"), plain("g_mobiledata")},
            {QStringLiteral("gearshape.2"), plain("settings")},
            {QStringLiteral("globe"), plain("language")},
            {QStringLiteral("hand.raised.slash.fill"), plain("do_not_touch")},
            {QStringLiteral("info.circle"), plain("info_outline")},
            {QStringLiteral("info.circle.fill"), plain("info")},
            {QStringLiteral("internaldrive"), plain("sd_storage")},
            {QStringLiteral("key.horizontal"), plain("vpn_key")},
            {QStringLiteral("keyboard"), plain("keyboard")},
            {QStringLiteral("ladybug"), plain("bug_report")},
            {QStringLiteral("lightbulb.max.fill"), plain("tips_and_updates")},
            {QStringLiteral("list.bullet"), plain("format_list_bulleted")},
            {QStringLiteral("lock.doc"), badged("description", "lock")},
            {QStringLiteral("lock.shield"), plain("security")},
            {QStringLiteral("lock.shield.fill"), plain("security")},
            {QStringLiteral("magnifyingglass"), plain("search")},
            {QStringLiteral("minus"), plain("remove")},
            {QStringLiteral("minus.circle"), plain("remove_circle_outline")},
            {QStringLiteral("paintbrush.pointed.fill"), plain("brush")},
            {QStringLiteral("pause.fill"), plain("pause")},
            {QStringLiteral("pencil"), plain("edit")},
            {QStringLiteral("person.2.badge.key.fill"), badged("group", "vpn_key")},
            {QStringLiteral("person.2.wave.2"), plain("groups")},
            {QStringLiteral("person.crop.circle"), plain("account_circle")},
            {QStringLiteral("person.crop.circle.badge.exclamationmark"), badged("account_circle", "error")},
            {QStringLiteral("person.crop.circle.badge.minus"), plain("person_remove")},
            {QStringLiteral("person.crop.circle.badge.plus"), plain("person_add")},
            {QStringLiteral("person.crop.circle.fill"), plain("account_circle")},
            {QStringLiteral("person.crop.rectangle.stack"), plain("recent_actors")},
            {QStringLiteral("person.crop.square"), plain("account_box")},
            {QStringLiteral("person.crop.square.badge.xmark"), badged("account_box", "cancel")},
            {QStringLiteral("person.crop.square.fill"), plain("account_box")},
            {QStringLiteral("photo"), plain("image")},
            {QStringLiteral("photo.badge.exclamationmark"), plain("broken_image")},
            {QStringLiteral("photo.badge.plus"), plain("add_photo_alternate")},
            {QStringLiteral("photo.fill"), plain("image")},
            {QStringLiteral("photo.on.rectangle"), plain("collections")},
            {QStringLiteral("photo.on.rectangle.angled"), plain("burst_mode")},
            {QStringLiteral("photo.stack"), plain("photo_library")},
            {QStringLiteral("photo.stack.fill"), plain("photo_library")},
            {QStringLiteral("playpause.fill"), badged("play_arrow", "pause")},
            {QStringLiteral("plus"), plain("add")},
            {QStringLiteral("plus.circle.fill"), plain("add_circle")},
            {QStringLiteral("plus.rectangle.on.rectangle"), plain("library_add")},
            {QStringLiteral("rectangle.inset.filled"), plain("web_asset")},
            {QStringLiteral("rectangle.portrait.and.arrow.right"), plain("logout")},
            {QStringLiteral("rectangle.split.2x1"), plain("vertical_split")},
            {QStringLiteral("shield.checkered"), plain("gpp_good")},
            {QStringLiteral("slider.horizontal.3"), plain("tune")},
            {QStringLiteral("sparkle"), plain("flare")},
            {QStringLiteral("sparkles"), plain("auto_awesome")},
            {QStringLiteral("sparkles.rectangle.stack"), plain("auto_awesome_motion")},
            {QStringLiteral("square.and.arrow.down"), plain("save_alt")},
            {QStringLiteral("square.grid.2x2"), plain("grid_view")},
            {QStringLiteral("square.stack.3d.up"), plain("layers")},
            {QStringLiteral("stop.fill"), plain("stop")},
            {QStringLiteral("switch.2"), plain("toggle_on")},
            {QStringLiteral("text.badge.checkmark"), plain("playlist_add_check")},
            {QStringLiteral("text.badge.plus"), plain("playlist_add")},
            {QStringLiteral("text.bubble"), plain("chat_bubble_outline")},
            {QStringLiteral("text.cursor"), plain("text_fields")},
            {QStringLiteral("trash"), plain("delete_outline")},
            {QStringLiteral("trash.fill"), plain("delete")},
            {QStringLiteral("trash.slash.fill"), badged("delete", "block")},
            {QStringLiteral("tray.full"), plain("all_inbox")},
            {QStringLiteral("tshirt.fill"), plain("checkroom")},
            {QStringLiteral("wand.and.stars"), plain("auto_fix_high")},
            {QStringLiteral("xmark"), plain("close")},
            {QStringLiteral("xmark.circle"), plain("highlight_off")},
            {QStringLiteral("xmark.circle.fill"), plain("cancel")},
        };
    }();
    // Returns a reference to the static itself, valid for the rest of the program.
    return table;
}

// An unknown name gives an empty string, which QML can test before drawing.
QString Symbols::ligature(const QString &symbolName) const
{
    const auto found = SymbolTable::glyph(symbolName);
    return found ? found->ligature : QString();
}

// Empty both for unknown names and for plain rows, so this result alone does not tell the two
// apart.
QString Symbols::badge(const QString &symbolName) const
{
    const auto found = SymbolTable::glyph(symbolName);
    return found ? found->badge : QString();
}

} // namespace lumerant
