// Renders the account sheet and the credits page in every language and both schemes for review,
// and checks that no text on them is a table key that failed to resolve.
#include <gtest/gtest.h>

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include "design/SymbolTable.h"
#include "localisation/LocalizationTable.h"
#include "support/views/ViewHarness.h"
#include "views/account/AccountSheetModel.h"
#include "views/account/FakeAccountAvatarImages.h"
#include "views/account/FakeAuthenticationAccess.h"
#include "views/account/PurchaseStore.h"
#include "views/account/RechargePage.h"
#include "views/common/ViewsTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Each render call loops over all four languages and both schemes, so each test writes eight
// images.
const QStringList languages{QStringLiteral("zhHans"), QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("ja")};
const QStringList schemes{QStringLiteral("light"), QStringLiteral("dark")};

// Walks the item tree depth first and appends the text of each visible Text or TextEdit. A hidden
// item returns before its children are visited, so its whole subtree is skipped.
void collectTexts(QQuickItem *item, QStringList &texts)
{
    if (!item->isVisible())
        return;
    // Symbols are drawn from an icon font by ligature names, which are not texts of the table.
    const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
    if (isText && item->property("font").value<QFont>().family() != QLatin1String(SymbolTable::fontFamily))
        texts.append(item->property("text").toString());
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

// A text equal to a built-in table key means the lookup fell through to the key itself. Comparing
// against the set of keys catches this in any language.
void expectNoKeysShown(ViewHarness &view)
{
    const QStringList keyList = LocalizationTable::builtIn().keys();
    const QSet<QString> keys(keyList.begin(), keyList.end());
    QStringList texts;
    collectTexts(view.window()->contentItem(), texts);
    // Without this check an empty tree would pass the key test trivially.
    EXPECT_FALSE(texts.isEmpty());
    for (const QString &text : texts)
        EXPECT_FALSE(keys.contains(text)) << text.toStdString();
}

// Two states are for the sheet and two for the credits page; render chooses the QML view by which
// pair the screen belongs to.
enum class Screen { sheetSignedOut, sheetPending, creditsSignedOut, creditsOrganisation };

// Signed-out screens leave the fake as constructed. The others sign in a Google user. The
// organisation screen then sets organisation status, a name, a resolved state and 1200 credits,
// and publishes once so the views see all the fields together.
void setUp(FakeAuthenticationAccess &account, Screen screen)
{
    if (screen == Screen::sheetSignedOut || screen == Screen::creditsSignedOut)
        return;
    account.signIn(FakeAuthenticationAccess::makeUser(QStringLiteral("mina"), {googleProviderID}));
    if (screen == Screen::creditsOrganisation) {
        account.state.verification = AccountVerificationStatus::organization;
        account.state.organizationDisplayName = QStringLiteral("Talverin Studio");
        account.state.resolved = true;
        account.state.credits = 1200;
        account.publish();
    }
}

void render(Screen screen, const QString &stem)
{
    for (const QString &language : languages) {
        for (const QString &scheme : schemes) {
            SCOPED_TRACE((stem + QLatin1Char('-') + language + QLatin1Char('-') + scheme).toStdString());
            // The services outlive the view, as the application's do.
            TestLocalizer l(language);
            // Declared before the models and the harness, so the view is destroyed first and never
            // binds to a service that is already gone.
            FakeAuthenticationAccess account;
            setUp(account, screen);
            FakeAvatarImages images;
            PurchaseStore store{PurchaseServiceClient{}};
            const bool sheet = screen == Screen::sheetSignedOut || screen == Screen::sheetPending;
            // Both models are built for every screen, although only one of them is handed to the
            // loaded QML.
            AccountSheetModel sheetModel(*l, account, images);
            RechargePage page(*l, account, store);
            // The sheet is centred in the smaller window; the credits page fills the larger one.
            ViewHarness view(sheet ? QSize(720, 640) : QSize(1180, 1000));
            // Language and appearance are set on the harness stores before the QML is loaded.
            view.stores().setLanguage(language);
            view.stores().setAppearance(scheme);
            // On the window's background, as the app shows them: the credits page draws none of
            // its own.
            if (sheet) {
                // The model reaches QML through a required property filled from the
                // initial-property map, and the wrapping Rectangle paints the window background.
                view.loadSource("import QtQuick\nimport Lumerant.Design\nimport Lumerant.Views\n"
                                "Rectangle { color: Theme.colors.windowBackground; required property QtObject sheet\n"
                                "  AccountSheet { anchors.centerIn: parent; sheet: parent.sheet } }",
                                {{QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(&sheetModel))}});
            } else {
                view.loadSource("import QtQuick\nimport Lumerant.Design\nimport Lumerant.Views\n"
                                "Rectangle { color: Theme.colors.windowBackground; required property QtObject page\n"
                                "  RechargeView { anchors.fill: parent; page: parent.page } }",
                                {{QStringLiteral("page"), QVariant::fromValue(static_cast<QObject *>(&page))}});
            }
            // Settling before the grab and the key check means the image and the collected texts
            // come from the same finished layout.
            view.settle();
            view.savePng(stem + QLatin1Char('-') + language + QLatin1Char('-') + scheme);
            expectNoKeysShown(view);
        }
    }
}

TEST(AccountScreenshots, AccountSheetSignedOut)
{
    render(Screen::sheetSignedOut, QStringLiteral("account-sheet-signed-out"));
}

TEST(AccountScreenshots, AccountSheetPendingWithLinkSection)
{
    render(Screen::sheetPending, QStringLiteral("account-sheet-pending"));
}

TEST(AccountScreenshots, CreditsPageSignedOut)
{
    render(Screen::creditsSignedOut, QStringLiteral("credits-signed-out"));
}

TEST(AccountScreenshots, CreditsPageOrganisation)
{
    render(Screen::creditsOrganisation, QStringLiteral("credits-organisation"));
}

} // namespace
