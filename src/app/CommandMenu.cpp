/*
 * Builds the fixed command menu once and serves it two ways. entryList flattens each entry into a
 * map for QML. trigger turns an index that QML hands back into the entry's notification, posted
 * through the shared ApplicationEvents. The index in each map is the entry's position in the same
 * static list, so the two stay in step. Dividers carry no notification and are never posted.
 */
#include "app/CommandMenu.h"

#include <QVariantMap>

#include "app/ApplicationEvents.h"

namespace lumerant {
namespace {

CommandEntry command(const char *labelKey, const char *shortcut, const QString &notification, const char *object)
{
    // The shortcut text is parsed as portable text, so "Ctrl+Shift+S" stays the same spelling on
    // every platform.
    return CommandEntry{false, QString::fromLatin1(labelKey), QKeySequence(QString::fromLatin1(shortcut)),
                        notification, QString::fromLatin1(object)};
}

CommandEntry divider()
{
    return CommandEntry{true, {}, {}, {}, {}};
}

} // namespace

CommandMenu::CommandMenu(ApplicationEvents &events, QObject *parent)
    : QObject(parent)
    , m_events(events)
{
}

const QList<CommandEntry> &CommandMenu::entries()
{
    // Built on the first call and shared by every CommandMenu for the rest of the process.
    static const QList<CommandEntry> list = [] {
        const QString page = ApplicationEvents::selectPageName;
        const QString quick = ApplicationEvents::quickActionName;
        return QList<CommandEntry>{
            command("workflow_promptOnly", "Ctrl+1", page, "promptOnly"),
            command("workflow_faceSwap", "Ctrl+2", page, "faceSwap"),
            command("workflow_productModel", "Ctrl+3", page, "productModel"),
            divider(),
            command("presets", "Ctrl+4", page, "presets"),
            command("history", "Ctrl+5", page, "history"),
            command("settings", "Ctrl+6", page, "settings"),
            divider(),
            command("chooseOutput", "Ctrl+Shift+S", quick, "chooseOutput"),
            command("openOutput", "Ctrl+Shift+O", quick, "revealOutput"),
            command("restoreTask", "Ctrl+Alt+R", quick, "restoreTask"),
        };
    }();
    return list;
}

QVariantList CommandMenu::entryList() const
{
    QVariantList list;
    // Each map carries its position because trigger looks entries up by it; for example, the first
    // divider is index 3.
    for (qsizetype index = 0; index < entries().size(); ++index) {
        const CommandEntry &entry = entries().at(index);
        // The portable text keeps one spelling everywhere, while the native text is what this
        // platform displays.
        list.append(QVariantMap{
            {QStringLiteral("divider"), entry.divider},
            {QStringLiteral("labelKey"), entry.labelKey},
            {QStringLiteral("shortcut"), entry.shortcut.toString(QKeySequence::PortableText)},
            {QStringLiteral("shortcutText"), entry.shortcut.toString(QKeySequence::NativeText)},
            {QStringLiteral("index"), int(index)},
        });
    }
    return list;
}

void CommandMenu::trigger(int index)
{
    // The range is checked before at(); dividers are skipped here rather than posted with their
    // empty name.
    if (index < 0 || index >= entries().size() || entries().at(index).divider)
        return;
    const CommandEntry &entry = entries().at(index);
    // The result is ignored: every command uses selectPageName or quickActionName, and post
    // accepts both.
    m_events.post(entry.notification, entry.object);
}

} // namespace lumerant
