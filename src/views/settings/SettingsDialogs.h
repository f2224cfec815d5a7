#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QVariantMap>

#include "model/AppLanguage.h"
#include "views/settings/SettingsServices.h"

namespace lumerant {

// What a button of a settings dialog does; the page carries it out.
enum class SettingsDialogAction {
    close, // clears the dialog's flag
    clearHistory, // closes, then clears the local history
    deleteAccount, // closes, then deletes the account
    dismissDeletionError, // clears the account-deletion error text
    revokeConsent, // removes the consent, reads it again, closes
    downloadUpdate, // downloads the found release (only while a download URL is set), closes
    dismissAppDataError, // clears the data-folder error text
};

// The page state that decides which dialogs show and what they say.
struct SettingsDialogInputs
{
    bool showClearHistoryConfirmation = false;
    bool showAIDataDisclosureDetails = false;
    bool showingDeleteConfirmation = false;
    std::optional<QString> accountDeletionErrorMessage;
    bool showRevokeAIDataConsentConfirmation = false;
    bool showUpdateAlert = false;
    QString updateAlertTitle;
    QString updateAlertMessage;
    bool hasUpdateDownloadURL = false;
    std::optional<QString> appDataErrorMessage;
};

// One in-window dialog as the design system draws it. A dialog never hides itself: every action
// clears what shows it.
struct SettingsDialog
{
    int number = 0;
    QString title;
    QString message;
    QString icon;
    QString style; // "regular", "compact" or "wideCompact"
    QString primaryTitle;
    QString primaryIcon; // empty: none
    bool primaryIsDestructive = false;
    SettingsDialogAction primaryAction = SettingsDialogAction::close;
    QString secondaryTitle; // empty: no secondary button
    SettingsDialogAction secondaryAction = SettingsDialogAction::close;

    QVariantMap toVariant() const;
};

namespace SettingsDialogs {

inline constexpr int count = 7;

using DeletionTexts = std::function<QString(SettingsAccount::DeletionText)>;

// Dialog `number` (1 to 7) when its condition holds.
std::optional<SettingsDialog> dialog(int number, const SettingsDialogInputs &inputs, AppLanguage language,
                                     const DeletionTexts &deletionText);
// The dialogs shown, in the order of their numbers.
QList<SettingsDialog> shown(const SettingsDialogInputs &inputs, AppLanguage language, const DeletionTexts &deletionText);

} // namespace SettingsDialogs

} // namespace lumerant
