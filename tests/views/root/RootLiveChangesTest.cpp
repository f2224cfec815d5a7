// Language and appearance changed in the running window: every page on screen redraws at once.
#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

#include "design/Theme.h"
#include "platform/ColorSchemeSource.h"
#include "views/root/RootTestSupport.h"

namespace lumerant::test {
namespace {

// What the window shows: every visible item's text and colour, in the order of the item tree.
void collectLook(const QQuickItem *item, QStringList &look)
{
    if (!item->isVisible())
        return;
    const QVariant text = item->property("text");
    const QVariant color = item->property("color");
    if (text.typeId() == QMetaType::QString || color.typeId() == QMetaType::QColor) {
        // Types declared in QML carry a number per engine ("SymbolIcon_QMLTYPE_3").
        const QString type = QString::fromLatin1(item->metaObject()->className()).section(QStringLiteral("_QML"), 0, 0);
        look.append(QStringLiteral("%1 %2 \"%3\" %4")
                        .arg(type, item->objectName(), text.toString(), color.value<QColor>().name(QColor::HexArgb)));
    }
    for (const QQuickItem *child : item->childItems())
        collectLook(child, look);
}

// The root over the fixture's stores, with the theme following the same preferences, text
// table and desktop scheme the pages write, as in the application.
class RootLiveChangesTest : public ::testing::Test, protected RootFixture
{
protected:
    std::unique_ptr<ViewHarness> openWindow()
    {
        auto view = std::make_unique<ViewHarness>();
        install(*view);
        installTheme(*view);
        EXPECT_NE(view->load(QStringLiteral("Lumerant.Views"), QStringLiteral("RootView")), nullptr);
        view->settle();
        return view;
    }

    static void showSettingsInJapaneseAndDark(ViewHarness &view)
    {
        view.click(QStringLiteral("sidebarRow_settings"));
        view.settle();
        ASSERT_TRUE(view.isVisible(QStringLiteral("settingsView")));
        chooseInSettings(view, QStringLiteral("languageMenu"), "languageChoices", QStringLiteral("ja"));
        chooseInSettings(view, QStringLiteral("appearanceMenu"), "appearanceChoices", QStringLiteral("dark"));
    }

    static QStringList look(const ViewHarness &view)
    {
        const QQuickItem *top = view.window()->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        QStringList found;
        collectLook(top, found);
        return found;
    }

    // Switches fade their colours, so both windows get a moment to finish.
    static void expectSameLook(const ViewHarness &live, const ViewHarness &fresh)
    {
        ASSERT_FALSE(look(fresh).isEmpty());
        if (turnUntil([&] { return look(live) == look(fresh); }))
            return;
        const QStringList changedLive = look(live);
        const QStringList opened = look(fresh);
        for (qsizetype i = 0; i < std::max(opened.size(), changedLive.size()); ++i)
            EXPECT_EQ(changedLive.value(i).toStdString(), opened.value(i).toStdString())
                << "item " << i << " differs from a window opened afresh";
    }
};

TEST_F(RootLiveChangesTest, LanguageAndAppearanceChosenOnTheSettingsPageRedrawTheWindowAtOnce)
{
    m_preferences.setString(Theme::appearanceModeKey, QStringLiteral("light"));
    const std::unique_ptr<ViewHarness> live = openWindow();
    const QString englishRow = live->text(QStringLiteral("sidebarRowText_settings"));
    const QColor lightBackground = m_theme.colors().windowBackground;
    showSettingsInJapaneseAndDark(*live);
    EXPECT_EQ(m_l.language(), AppLanguage::ja);
    EXPECT_NE(live->text(QStringLiteral("sidebarRowText_settings")), englishRow);
    EXPECT_EQ(live->text(QStringLiteral("sidebarRowText_settings")),
              LocalizationTable::builtIn().text(QStringLiteral("settings"), AppLanguage::ja));
    EXPECT_TRUE(m_theme.isDark());
    EXPECT_NE(m_theme.colors().windowBackground, lightBackground);

    // The same window opened afresh in Japanese and dark, reached by the same clicks.
    const std::unique_ptr<ViewHarness> fresh = openWindow();
    showSettingsInJapaneseAndDark(*fresh);
    expectSameLook(*live, *fresh);
}

TEST_F(RootLiveChangesTest, EveryPageRedrawsAtOnce)
{
    for (const char *page : {"promptOnly", "faceSwap", "productModel", "presets", "history", "recharge"}) {
        SCOPED_TRACE(page);
        const auto show = [this, page](ViewHarness &view) {
            if (QString::fromLatin1(page) == QStringLiteral("recharge"))
                root().showRecharge();
            else
                view.click(QStringLiteral("sidebarRow_") + page);
            view.settle();
        };
        m_l.setSelected(QStringLiteral("en"));
        m_preferences.setString(Theme::appearanceModeKey, QStringLiteral("light"));
        const std::unique_ptr<ViewHarness> live = openWindow();
        show(*live);
        m_l.setSelected(QStringLiteral("ja"));
        m_preferences.setString(Theme::appearanceModeKey, QStringLiteral("dark"));
        live->settle();

        const std::unique_ptr<ViewHarness> fresh = openWindow();
        show(*fresh);
        expectSameLook(*live, *fresh);
    }
}

} // namespace
} // namespace lumerant::test
