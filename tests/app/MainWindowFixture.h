#pragma once

#include <optional>

#include <QSignalSpy>

#include "app/AppRoot.h"
#include "app/ApplicationEvents.h"
#include "app/CommandMenu.h"
#include "app/QuitController.h"
#include "app/ShellViewModel.h"
#include "base/PendingWrites.h"
#include "support/VirtualClock.h"
#include "support/views/ViewHarness.h"
#include "views/root/RootTestSupport.h"

namespace lumerant::test {

// The main window over fake stores and the real root, with the application's own events,
// commands and quit path. The root's preferences and text table also drive the theme, as in the
// application.
class MainWindowTest : public ::testing::Test, protected RootFixture
{
protected:
    void load(const QString &language = QStringLiteral("en"), const QString &appearance = QStringLiteral("light"))
    {
        m_l.setSelected(language);
        m_preferences.setString(Theme::appearanceModeKey, appearance);
        install(view);
        installTheme(view);
        view.addStore(QStringLiteral("AppEvents"), &events);
        view.addStore(QStringLiteral("Commands"), &commands);
        view.addStore(QStringLiteral("QuitController"), &quit);
        view.addStore(QStringLiteral("Shell"), &shell());
        ASSERT_NE(view.load(QStringLiteral("Lumerant.App"), QStringLiteral("Main")), nullptr);
    }

    ViewHarness view;
    ApplicationEvents events;
    CommandMenu commands{events};
    PendingWrites writes;
    VirtualClock clock;
    PendingWrites answers;
    QuitController quit{events, writes, answers, m_l, clock};
    // Made when first asked, over the root of that moment: a fixture may rebuild the root first.
    ShellViewModel &shell()
    {
        if (!m_shell)
            m_shell.emplace(m_l, &root());
        return *m_shell;
    }
    QSignalSpy pages{&events, &ApplicationEvents::selectPage};
    QSignalSpy actions{&events, &ApplicationEvents::quickAction};
    QSignalSpy ready{&quit, &QuitController::readyToExit};

private:
    std::optional<ShellViewModel> m_shell;
};

} // namespace lumerant::test
