#pragma once

#include <QObject>
#include <QString>

#include "base/RawValueEnum.h"

namespace lumerant {

// The object of the quick-action event.
enum class LumerantQuickAction { chooseOutput, revealOutput, restoreTask };

template <>
struct RawValues<LumerantQuickAction>
{
    static constexpr std::array cases{
        std::pair{LumerantQuickAction::chooseOutput, "chooseOutput"},
        std::pair{LumerantQuickAction::revealOutput, "revealOutput"},
        std::pair{LumerantQuickAction::restoreTask, "restoreTask"},
    };
};

// The process-local notifications between the command menu, the single-instance hand-over, the
// quit path and the root view. Each signal carries the notification's object as text; receivers
// map it back and ignore texts they do not know.
//
// QML reads it as the singleton `AppEvents` of `import Lumerant.App`.
class ApplicationEvents final : public QObject
{
    Q_OBJECT

public:
    static inline const QString reopenName = QStringLiteral("com.talverin.lumerant.reopen");
    static inline const QString selectPageName = QStringLiteral("com.talverin.lumerant.select-page");
    static inline const QString quickActionName = QStringLiteral("com.talverin.lumerant.quick-action");

    using QObject::QObject;

    // Posts the notification of that name with the object; false for an unknown name.
    Q_INVOKABLE bool post(const QString &name, const QString &object = QString());

Q_SIGNALS:
    // A second copy handed over at launch.
    void reopen();
    void selectPage(const QString &page);
    void quickAction(const QString &action);
    // The application is about to end: owners of unsaved state start their writes now and hand
    // them to PendingWrites, which the quit path awaits.
    void willTerminate();
};

} // namespace lumerant
