#pragma once

#include <optional>

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "base/PropertyChangeNotifier.h"
#include "views/account/RechargePageRules.h"

namespace lumerant {

class AuthenticationAccess;
class Localizer;
class PurchaseStore;

// The credits page: the account card, the pack cards and the purchase status, all derived from the
// sign-in service and the credits store on every change. While the page is shown it runs its task
// (start the store, then refresh it when signed in or tell it about the sign-out) once, and again
// whenever the signed-in state changes.
class RechargePage : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RechargePage)
    QML_ELEMENT
    QML_UNCREATABLE("made by the page host with the sign-in service and the credits store")
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString accountCardTitle READ accountCardTitle NOTIFY accountCardTitleChanged)
    Q_PROPERTY(QString accountCardSubtitle READ accountCardSubtitle NOTIFY accountCardSubtitleChanged)
    Q_PROPERTY(QString verificationSymbol READ verificationSymbol NOTIFY verificationSymbolChanged)
    Q_PROPERTY(QString verificationColor READ verificationColor NOTIFY verificationColorChanged)
    Q_PROPERTY(bool showsOrganizationContact READ showsOrganizationContact NOTIFY showsOrganizationContactChanged)
    Q_PROPERTY(TrailingButton trailingButton READ trailingButton NOTIFY trailingButtonChanged)
    Q_PROPERTY(bool trailingButtonEnabled READ trailingButtonEnabled NOTIFY trailingButtonEnabledChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasStatusLine READ hasStatusLine NOTIFY hasStatusLineChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY statusIconChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY statusColorChanged)
    Q_PROPERTY(bool shouldOfferRetry READ shouldOfferRetry NOTIFY shouldOfferRetryChanged)
    Q_PROPERTY(bool canPurchase READ canPurchase NOTIFY canPurchaseChanged)
    // One map per pack of the catalog, in its order (see packCard()).
    Q_PROPERTY(QVariantList packs READ packs NOTIFY packsChanged)

public:
    // The account card's button: sign in while signed out, sync for an account that may buy.
    enum class TrailingButton { None, SignIn, SyncPurchases };
    Q_ENUM(TrailingButton)

    static TrailingButton trailingButtonFor(const AuthenticationAccess &account);

    RechargePage(Localizer &localizer, AuthenticationAccess &account, PurchaseStore &store, QObject *parent = nullptr);

    bool isSignedIn() const;
    QString accountCardTitle() const;
    QString accountCardSubtitle() const;
    QString verificationSymbol() const;
    QString verificationColor() const;
    bool showsOrganizationContact() const;
    TrailingButton trailingButton() const;
    bool trailingButtonEnabled() const;
    bool isBusy() const;
    bool hasStatusLine() const { return statusLine().message.has_value(); }
    QString statusMessage() const { return statusLine().message.value_or(QString()); }
    QString statusIcon() const { return statusLine().icon; }
    QString statusColor() const { return rawValue(statusLine().color); }
    bool shouldOfferRetry() const { return statusLine().offerRetry; }
    bool canPurchase() const;
    QVariantList packs() const;
    // productID, title, subtitle, symbol, tier, creditUnits (text), estimates (list of {title,
    // count}), priceText, buyEnabled, showsSpinner, accessibilityLabel.
    QVariantMap packCard(const CreditPack &pack) const;

    // The page came on screen or left it; its task runs only while shown.
    Q_INVOKABLE void setShown(bool shown);
    // The account card's sign-in button.
    Q_INVOKABLE void showAccount();
    // The sync and retry buttons.
    Q_INVOKABLE void refreshPurchases();
    Q_INVOKABLE void purchase(const QString &productID);

Q_SIGNALS:
    void isSignedInChanged();
    void accountCardTitleChanged();
    void accountCardSubtitleChanged();
    void verificationSymbolChanged();
    void verificationColorChanged();
    void showsOrganizationContactChanged();
    void trailingButtonChanged();
    void trailingButtonEnabledChanged();
    void isBusyChanged();
    void hasStatusLineChanged();
    void statusMessageChanged();
    void statusIconChanged();
    void statusColorChanged();
    void shouldOfferRetryChanged();
    void canPurchaseChanged();
    void packsChanged();
    void showAccountRequested();

private:
    PurchaseStatusLine statusLine() const;
    void accountChanged();
    void startTask();

    Localizer &m_localizer;
    AuthenticationAccess &m_account;
    PurchaseStore &m_store;
    bool m_shown = false;
    std::optional<bool> m_taskSignedIn;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
