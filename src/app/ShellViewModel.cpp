/*
 * Gives QML the window title and the account status, read from the localizer and, when a root is
 * given, from the root view model; without a root the status falls back to the sign-in text and a
 * neutral tone. A language change or any of the root's three watched signals calls refresh, which
 * leaves the property updates to m_notifier.
 */
#include "app/ShellViewModel.h"

#include "localisation/Localizer.h"
#include "views/root/RootViewModel.h"

namespace lumerant {

ShellViewModel::ShellViewModel(Localizer &localizer, RootViewModel *root, QObject *parent)
    : QObject(parent)
    , m_localizer(localizer)
    , m_root(root)
{
    connect(&m_localizer, &Localizer::languageChanged, this, &ShellViewModel::refresh);
    if (m_root) {
        for (auto signal : {&RootViewModel::sidebarAccountSubtitleChanged, &RootViewModel::globalStatusToneChanged,
                            &RootViewModel::verificationStatusChanged})
            connect(m_root, signal, this, &ShellViewModel::refresh);
    }
    m_notifier.remember();
}

void ShellViewModel::refresh()
{
    m_notifier.notify();
}

QString ShellViewModel::title() const
{
    return m_localizer.t(QStringLiteral("app"));
}

QString ShellViewModel::statusText() const
{
    // The root is fixed at construction, so an object built without one shows the signed-out text
    // for its whole life.
    return m_root ? m_root->sidebarAccountSubtitle() : m_localizer.t(QStringLiteral("accountQuotaSignIn"));
}

QString ShellViewModel::statusTone() const
{
    return m_root ? m_root->globalStatusTone() : QStringLiteral("neutral");
}

QString ShellViewModel::verificationStatus() const
{
    return m_root ? m_root->verificationStatus() : QString();
}

} // namespace lumerant
