/*
 * Checks the status bar's pieces in two ways: the pure look functions statusCapsuleLook and
 * verificationLook are driven through tables of inputs and expected symbols, colours and text
 * keys, while the QML items are loaded into a ViewHarness and measured by objectName after layout.
 * The view tests change a root property or the window width, call settle() so layout catches up,
 * then read sizes, line counts and scene rectangles. The badge test also switches the language
 * through the harness's stores and reads the label again, so it depends on the badge picking up
 * the Localizer's new texts without being reloaded.
 */
#include <gtest/gtest.h>

#include <QQuickItem>

#include "design/StatusStyles.h"
#include "localisation/Localizer.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

// An empty verification leaves the tone to choose, and an unrecognised tone such as 'unknown' gets
// the same look as 'neutral'. Any non-empty verification decides alone: 'standard' with tone
// 'warning' gives the blue seal, not the orange clock.
TEST(StatusCapsule, TheVerificationStateWinsOverTheTone)
{
    const struct
    {
        const char *verification;
        const char *tone;
        const char *symbol;
        const char *color;
    } rows[] = {
        {"", "neutral", "person.crop.circle", "secondaryLabel"},
        {"", "positive", "checkmark.circle.fill", "green"},
        {"", "warning", "clock.badge.exclamationmark", "orange"},
        {"", "unknown", "person.crop.circle", "secondaryLabel"},
        {"pending", "positive", "ellipsis.circle.fill", "secondaryLabel"},
        {"standard", "warning", "checkmark.seal.fill", "blue"},
        {"organization", "neutral", "checkmark.seal.fill", "staffGold"},
        {"employee", "positive", "checkmark.seal.fill", "staffGold"},
    };
    for (const auto &row : rows) {
        const SymbolLook look = statusCapsuleLook(QString::fromLatin1(row.verification), QString::fromLatin1(row.tone));
        // The streamed pair names the failing row, since every row of the loop reports a failure
        // at the same line.
        EXPECT_EQ(look, (SymbolLook{QString::fromLatin1(row.symbol), QString::fromLatin1(row.color)}))
            << row.verification << " " << row.tone;
    }
}

TEST(StatusCapsule, KeepsItsSymbolWhenEmptyAndWrapsALongTextToTwoLines)
{
    test::ViewHarness view(QSize(700, 120));
    // The title is set and statusText left empty, which isolates how the capsule sizes itself with
    // no text.
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "GlobalStatusBar { width: 700; title: 'KOVRA LUMERANT'; statusText: '' }\n");
    // With no text the capsule keeps a fixed 30-pixel height and a symbol of non-zero width,
    // inside a 50-pixel bar.
    EXPECT_EQ(view.size(QStringLiteral("statusCapsule")).height(), 30);
    EXPECT_GT(view.size(QStringLiteral("statusCapsuleSymbol")).width(), 0);
    EXPECT_EQ(view.size(QStringLiteral("globalStatusBar")).height(), 50);

    const QString longText = QStringLiteral("Account status is being checked again after a network problem; "
                                            "credits will show as soon as the service answers, which may take a while. "
                                            "Until then every page keeps working and nothing you started is lost.");
    // The text is set after loading, so settle() must run before lineCount is read; two lines
    // together with truncated shows the capsule caps the text at two lines instead of growing
    // without limit.
    view.root()->setProperty("statusText", longText);
    view.settle();
    const QQuickItem *text = view.find(QStringLiteral("statusCapsuleText"));
    EXPECT_EQ(text->property("lineCount").toInt(), 2);
    EXPECT_TRUE(text->property("truncated").toBool());
    EXPECT_GT(view.size(QStringLiteral("statusCapsule")).height(), 30);
    // The bar grows with the capsule, and the capsule's right edge stays 20 pixels inside the
    // 700-pixel window; the extra 0.5 absorbs subpixel rounding from mapRectToScene.
    EXPECT_GE(view.size(QStringLiteral("globalStatusBar")).height(), view.size(QStringLiteral("statusCapsule")).height());
    const QQuickItem *capsule = view.find(QStringLiteral("statusCapsule"));
    EXPECT_LE(capsule->mapRectToScene(capsule->boundingRect()).right(), 700 - 20 + 0.5);
}

TEST(StatusBar, TheTitleShrinksBeforeItTruncates)
{
    test::ViewHarness view(QSize(420, 80));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "GlobalStatusBar { width: 420; title: 'A very long application title that cannot fit'; "
                    "statusText: 'Signed in' }\n");
    // At 420 pixels the title's laid-out width is below its implicit width, so it gave up space,
    // but it keeps at least 60 pixels while the capsule still ends 20 pixels inside the window.
    const QQuickItem *title = view.find(QStringLiteral("statusBarTitle"));
    EXPECT_LT(title->width(), title->implicitWidth());
    EXPECT_GE(title->width(), 60);
    const QQuickItem *capsule = view.find(QStringLiteral("statusCapsule"));
    EXPECT_LE(capsule->mapRectToScene(capsule->boundingRect()).right(), 420 - 20 + 0.5);
}

// 'somethingElse' falls back to the pending symbol and label, and every help key is its label key
// with 'Help' appended, e.g. 'standardAccount' gives 'standardAccountHelp'.
TEST(VerificationBadge, ShowsEachStateWithTextsInTheCurrentLanguage)
{
    const struct
    {
        const char *status;
        const char *symbol;
        const char *label;
    } rows[] = {
        {"pending", "ellipsis.circle.fill", "accountStatusPending"},
        {"standard", "checkmark.seal.fill", "standardAccount"},
        {"organization", "checkmark.seal.fill", "organizationAccount"},
        {"employee", "checkmark.seal.fill", "verifiedStaff"},
        {"somethingElse", "ellipsis.circle.fill", "accountStatusPending"},
    };
    for (const auto &row : rows) {
        const VerificationLook look = verificationLook(QString::fromLatin1(row.status));
        EXPECT_EQ(look.look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.labelKey, QString::fromLatin1(row.label));
        EXPECT_EQ(look.helpKey, look.labelKey + QStringLiteral("Help"));
    }

    test::ViewHarness view(QSize(160, 40));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "VerificationBadge { width: 160; status: 'organization'; badgeStyle: 'labeled' }\n");
    Localizer &localizer = view.stores().localizer();
    EXPECT_EQ(view.text(QStringLiteral("verificationBadgeLabel")), localizer.t(QStringLiteral("organizationAccount")));
    // After switching to zhHans the label must equal the new translation and differ from the raw
    // key, which shows the key was found rather than echoed back.
    view.stores().setLanguage(QStringLiteral("zhHans"));
    EXPECT_EQ(view.text(QStringLiteral("verificationBadgeLabel")), localizer.t(QStringLiteral("organizationAccount")));
    EXPECT_NE(view.text(QStringLiteral("verificationBadgeLabel")), QStringLiteral("organizationAccount"));
    EXPECT_EQ(view.property(QStringLiteral("verificationBadge"), "help").toString(),
              localizer.t(QStringLiteral("organizationAccountHelp")));
    // Narrowed to 60 pixels, the labeled badge must still keep its label on a single line rather
    // than wrap.
    view.root()->setWidth(60);
    view.settle();
    EXPECT_EQ(view.find(QStringLiteral("verificationBadgeLabel"))->property("lineCount").toInt(), 1);
}

} // namespace
} // namespace lumerant
