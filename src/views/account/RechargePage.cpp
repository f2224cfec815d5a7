/*
 * Exposes the credits page to QML as properties recomputed from the account, the store and the
 * localizer on every read. Each change in those sources pings one shared notifier instead of
 * naming property signals. Pack cards combine the catalog with the store's prices. purchase()
 * checks the same enablement rule the cards display. The page's task remembers the signed-in state
 * it last acted on, so while shown it reruns only when that state flips.
 */
#include "views/account/RechargePage.h"

#include <QCoroTask>

#include "localisation/Localizer.h"
#include "views/account/AuthenticationAccess.h"
#include "views/account/PurchaseStore.h"

namespace lumerant {

RechargePage::RechargePage(Localizer &localizer, AuthenticationAccess &account, PurchaseStore &store, QObject *parent)
    : QObject(parent)
    , m_localizer(localizer)
    , m_account(account)
    , m_store(store)
{
    connect(&account, &AuthenticationAccess::stateChanged, this, &RechargePage::accountChanged);
    // A phase, price or language change affects many derived properties at once, so each of these
    // only pings the notifier.
    connect(&store, &PurchaseStore::phaseChanged, this, [this] { m_notifier.notify(); });
    connect(&store, &PurchaseStore::presentationsChanged, this, [this] { m_notifier.notify(); });
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    m_notifier.remember();
}

bool RechargePage::isSignedIn() const
{
    return m_account.isSignedIn();
}

QString RechargePage::accountCardTitle() const
{
    return lumerant::accountCardTitle(m_account, m_localizer);
}

QString RechargePage::accountCardSubtitle() const
{
    return lumerant::accountCardSubtitle(m_account, m_localizer);
}

QString RechargePage::verificationSymbol() const
{
    return lumerant::verificationSymbol(m_account.accountVerificationStatus());
}

QString RechargePage::verificationColor() const
{
    return rawValue(verificationTint(m_account.accountVerificationStatus()));
}

bool RechargePage::showsOrganizationContact() const
{
    // The contact is offered only for a signed-in account whose status is organization.
    return m_account.isSignedIn() && m_account.accountVerificationStatus() == AccountVerificationStatus::organization;
}

RechargePage::TrailingButton RechargePage::trailingButtonFor(const AuthenticationAccess &account)
{
    if (!account.isSignedIn())
        return TrailingButton::SignIn;
    // A signed-in account that the backend does not let buy gets no button at all.
    return account.purchaseEligible() ? TrailingButton::SyncPurchases : TrailingButton::None;
}

RechargePage::TrailingButton RechargePage::trailingButton() const
{
    return trailingButtonFor(m_account);
}

bool RechargePage::trailingButtonEnabled() const
{
    // Only the sync button depends on the store. SignIn and None stay enabled even while a
    // purchase is busy.
    return trailingButton() != TrailingButton::SyncPurchases || !isBusy();
}

bool RechargePage::isBusy() const
{
    return m_store.phase().isBusy();
}

bool RechargePage::canPurchase() const
{
    return lumerant::canPurchase(m_account);
}

QVariantList RechargePage::packs() const
{
    QVariantList cards;
    // One card per catalog pack, in catalog order, whether or not the store has a price for it.
    for (const CreditPack &pack : CreditPack::catalog())
        cards.append(packCard(pack));
    return cards;
}

QVariantMap RechargePage::packCard(const CreditPack &pack) const
{
    const auto found = m_store.presentations().constFind(pack.productID);
    // A pack missing from the store's presentations gets nullopt. Its price then reads as
    // unavailable and buyEnabled comes out false.
    const std::optional<StoreProductPresentation> presentation =
        found == m_store.presentations().constEnd() ? std::nullopt : std::optional(*found);
    const QString price = priceText(presentation, m_localizer);
    const auto counts = creditEstimates(pack.creditUnits);
    // These keys pair by index with creditEstimates' counts. For example, 100 units gives 100
    // standard, 50 standard-with-reference and 20 high-quality estimates.
    const QStringList estimateKeys{QStringLiteral("creditEstimateStandardSquare"),
                                   QStringLiteral("creditEstimateStandardReference"),
                                   QStringLiteral("creditEstimateHighReference")};
    QVariantList estimates;
    for (qsizetype i = 0; i < estimateKeys.size(); ++i) {
        estimates.append(QVariantMap{
            {QStringLiteral("title"), m_localizer.t(estimateKeys[i])},
            {QStringLiteral("count"),
             m_localizer.counted(QStringLiteral("creditEstimateCount"), counts[i])},
        });
    }
    // Only the card whose productID matches the purchasing phase shows the spinner. The other
    // cards are merely disabled because the phase is busy.
    const PurchasePhase &phase = m_store.phase();
    return {
        {QStringLiteral("productID"), pack.productID},
        {QStringLiteral("title"), m_localizer.t(pack.titleKey)},
        {QStringLiteral("subtitle"), m_localizer.t(pack.subtitleKey)},
        {QStringLiteral("symbol"), creditPackSymbol(pack)},
        {QStringLiteral("tier"), rawValue(CreditPackArtwork::tierFor(pack.creditUnits))},
        {QStringLiteral("creditUnits"), Localizer::number(pack.creditUnits, m_localizer.language())},
        {QStringLiteral("estimates"), estimates},
        {QStringLiteral("priceText"), price},
        {QStringLiteral("buyEnabled"), buyButtonEnabled(canPurchase(), presentation.has_value(), phase)},
        {QStringLiteral("showsSpinner"), phase == PurchasePhase::purchasing(pack.productID)},
        {QStringLiteral("accessibilityLabel"), buyButtonAccessibilityLabel(pack, price, m_localizer)},
    };
}

void RechargePage::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Clearing the remembered state on every show or hide means showing again always runs the
    // task, even if sign-in did not change.
    m_taskSignedIn.reset();
    if (shown)
        startTask();
}

void RechargePage::showAccount()
{
    Q_EMIT showAccountRequested();
}

void RechargePage::refreshPurchases()
{
    // The button does not wait; the store outlives the page.
    QCoro::connect(m_store.refresh(), &m_store, [] {});
}

void RechargePage::purchase(const QString &productID)
{
    const CreditPack *pack = CreditPack::find(productID);
    // This applies the same rule as the card's buyEnabled, so a stale click for an unknown pack,
    // an unpriced pack or during a busy phase does nothing.
    if (!pack || !buyButtonEnabled(canPurchase(), m_store.presentations().contains(productID), m_store.phase()))
        return;
    QCoro::connect(m_store.purchase(*pack), &m_store, [] {});
}

PurchaseStatusLine RechargePage::statusLine() const
{
    return purchaseStatusLine(m_store.phase(), m_localizer);
}

void RechargePage::accountChanged()
{
    // While hidden nothing runs. While shown, the task reruns only when the signed-in state
    // differs from the one it last acted on.
    if (m_shown && m_taskSignedIn != m_account.isSignedIn())
        startTask();
    // Notifies even when the task does not rerun, because the title, subtitle, buttons and
    // canPurchase all read the account.
    m_notifier.notify();
}

void RechargePage::startTask()
{
    // Recorded before the store is touched, so accountChanged compares against the state this run
    // acted on.
    m_taskSignedIn = m_account.isSignedIn();
    m_store.startIfNeeded();
    if (*m_taskSignedIn) {
        // Nothing follows the refresh, so a run that a later change supersedes has nothing to drop.
        QCoro::connect(m_store.refresh(), this, [] {});
    } else {
        m_store.authenticationDidSignOut();
    }
}

} // namespace lumerant
