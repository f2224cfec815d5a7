#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace lumerant {

class ApplicationEvents;

// One entry of the application's command menu: a divider, or a command that posts one
// notification with a fixed object. Entries are always enabled; the root view decides what a
// command does in the current state.
struct CommandEntry
{
    bool divider = false;
    QString labelKey;
    QKeySequence shortcut;
    QString notification;
    QString object;
};

// The command menu: pages 1 to 6, the output folder and the last task. There is deliberately no
// New Window command (one window only) and no entry for the credits page. Ctrl stands for the
// platform's Command key and Alt for Option.
class CommandMenu final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entryList CONSTANT)
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
    // The last entry of the menu on this desktop, where the menu is also where an application
    // is quit: it asks through the quit confirmation like every other way of quitting.
    Q_PROPERTY(QString quitLabelKey READ quitLabelKey CONSTANT)
    Q_PROPERTY(QString quitShortcut READ quitShortcut CONSTANT)
    Q_PROPERTY(QString quitShortcutText READ quitShortcutText CONSTANT)

public:
    explicit CommandMenu(ApplicationEvents &events, QObject *parent = nullptr);

    static const QList<CommandEntry> &entries();
    QString titleKey() const { return QStringLiteral("lumerantMenu"); }
    QString quitLabelKey() const { return QStringLiteral("quitCommand"); }
    QString quitShortcut() const { return QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::PortableText); }
    QString quitShortcutText() const { return QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText); }

    // For QML: one map per entry with "divider", "labelKey", "shortcut" (portable text),
    // "shortcutText" (as shown) and "index".
    QVariantList entryList() const;
    // Posts the entry's notification; dividers and indexes out of range do nothing.
    Q_INVOKABLE void trigger(int index);

private:
    ApplicationEvents &m_events;
};

} // namespace lumerant
