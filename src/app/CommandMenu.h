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

public:
    explicit CommandMenu(ApplicationEvents &events, QObject *parent = nullptr);

    static const QList<CommandEntry> &entries();
    QString titleKey() const { return QStringLiteral("lumerantMenu"); }

    // For QML: one map per entry with "divider", "labelKey", "shortcut" (portable text),
    // "shortcutText" (as shown) and "index".
    QVariantList entryList() const;
    // Posts the entry's notification; dividers and indexes out of range do nothing.
    Q_INVOKABLE void trigger(int index);

private:
    ApplicationEvents &m_events;
};

} // namespace lumerant
