/*
 * Builds the settings page's in-window dialogs from the page state. Each of the seven numbered
 * dialogs appears only while its flag is set or its message is present. Its texts come from the
 * localizer's table in the requested language or, for account deletion, from the account's own
 * texts. shown collects them in number order, and toVariant turns each into a map for the UI.
 */
#include "views/settings/SettingsDialogs.h"

#include "localisation/Localizer.h"

namespace lumerant {

QVariantMap SettingsDialog::toVariant() const
{
    // The keys match the field names; the two actions are left out, as the page looks them up by
    // number.
    return {
        {QStringLiteral("number"), number},
        {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("style"), style},
        {QStringLiteral("primaryTitle"), primaryTitle},
        {QStringLiteral("primaryIcon"), primaryIcon},
        {QStringLiteral("primaryIsDestructive"), primaryIsDestructive},
        {QStringLiteral("secondaryTitle"), secondaryTitle},
    };
}

namespace SettingsDialogs {

std::optional<SettingsDialog> dialog(int number, const SettingsDialogInputs &in, AppLanguage language, const DeletionTexts &deletionText)
{
    using Action = SettingsDialogAction;
    using Text = SettingsAccount::DeletionText;
    // Looks texts up in the requested language, not the localizer's current one.
    const auto t = [language](const char *key) { return Localizer::tableText(QString::fromUtf8(key), language); };
    const QString regular = QStringLiteral("regular");
    const QString wideCompact = QStringLiteral("wideCompact");
    // The numbers are fixed identities: the page's closeDialog maps them back to its flags, so a
    // renumbering here must be matched there.
    switch (number) {
    case 1:
        if (!in.showClearHistoryConfirmation)
            return std::nullopt;
        // Field order: number, title, message, icon, style, primary title, primary icon,
        // destructive, primary action, secondary title, secondary action.
        return SettingsDialog{1, t("historyClearConfirmTitle"), t("historyClearConfirmMessage"), QStringLiteral("trash.fill"), regular,
                              t("clearHistory"), {}, true, Action::clearHistory, t("cancel"), Action::close};
    case 2:
        if (!in.showAIDataDisclosureDetails)
            return std::nullopt;
        // An empty secondary title means the disclosure has only its close button.
        return SettingsDialog{2, t("aiDataDisclosureTitle"), t("aiDataDisclosureMessage"), QStringLiteral("lock.shield.fill"), wideCompact,
                              t("close"), {}, false, Action::close, {}, Action::close};
    case 3:
        if (!in.showingDeleteConfirmation)
            return std::nullopt;
        // The deletion texts come from the account through the given function.
        return SettingsDialog{3, deletionText(Text::confirmTitle), deletionText(Text::confirmMessage), QStringLiteral("trash.fill"),
                              wideCompact, deletionText(Text::confirmAction), {}, true, Action::deleteAccount, t("cancel"), Action::close};
    case 4:
        if (!in.accountDeletionErrorMessage)
            return std::nullopt;
        // The account's error text itself is the message.
        return SettingsDialog{4, deletionText(Text::errorTitle), *in.accountDeletionErrorMessage, QStringLiteral("trash.slash.fill"), regular,
                              t("confirm"), {}, false, Action::dismissDeletionError, {}, Action::close};
    case 5:
        if (!in.showRevokeAIDataConsentConfirmation)
            return std::nullopt;
        return SettingsDialog{5, t("revokeAIDataConsentTitle"), t("revokeAIDataConsentMessage"), QStringLiteral("hand.raised.slash.fill"),
                              regular, t("confirmRevokeAIDataConsent"), {}, true, Action::revokeConsent, t("cancel"), Action::close};
    case 6: {
        if (!in.showUpdateAlert)
            return std::nullopt;
        const QString compact = QStringLiteral("compact");
        // Without a download URL the alert only informs, e.g. up to date or check failed; with one
        // it offers the download, with the same icon on the button.
        if (!in.hasUpdateDownloadURL)
            return SettingsDialog{6, in.updateAlertTitle, in.updateAlertMessage, QStringLiteral("checkmark.seal.fill"), compact,
                                  t("close"), {}, false, Action::close, {}, Action::close};
        const QString download = QStringLiteral("arrow.down.circle.fill");
        return SettingsDialog{6, in.updateAlertTitle, in.updateAlertMessage, download, compact,
                              t("downloadUpdate"), download, false, Action::downloadUpdate, t("close"), Action::close};
    }
    case 7:
        if (!in.appDataErrorMessage)
            return std::nullopt;
        return SettingsDialog{7, t("openAppDataFailedTitle"), *in.appDataErrorMessage, QStringLiteral("folder.badge.questionmark"), regular,
                              t("confirm"), {}, false, Action::dismissAppDataError, {}, Action::close};
    // Numbers outside 1 to 7 give no dialog.
    default:
        return std::nullopt;
    }
}

// Several dialogs can show at once, e.g. an update alert and a data-folder error give dialogs 6
// then 7.
QList<SettingsDialog> shown(const SettingsDialogInputs &inputs, AppLanguage language, const DeletionTexts &deletionText)
{
    QList<SettingsDialog> dialogs;
    // Runs up to count, so a new dialog also needs count raised.
    for (int number = 1; number <= count; ++number) {
        if (std::optional<SettingsDialog> d = dialog(number, inputs, language, deletionText))
            dialogs.append(std::move(*d));
    }
    return dialogs;
}

} // namespace SettingsDialogs

} // namespace lumerant
