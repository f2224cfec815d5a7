#include <gtest/gtest.h>

#include <algorithm>
#include <list>

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "model/HistoryRecord.h"
#include "design/AccessiblePopup.h"
#include "design/Theme.h"
#include "support/views/AccessibleState.h"
#include "support/views/ReadableText.h"
#include "support/views/ViewHarness.h"
#include "views/settings/SettingsPageFixture.h"

namespace lumerant::test {
namespace {

// The real SettingsView over a page object on the harness's stores, with the page's fakes.
class SettingsViewTest : public ::testing::Test
{
protected:
    SettingsViewTest()
        : m_status(std::make_shared<FakeServiceStatus>(m_clock))
        , m_updates(std::make_shared<FakeReleaseUpdates>())
        , m_desktop(std::make_shared<FakeSettingsDesktop>())
    {
        m_view.stores().setLanguage(QStringLiteral("en"));
    }

    QQuickItem *load()
    {
        SettingsPageDependencies deps;
        deps.preferences = &m_view.stores().preferences();
        deps.localizer = &m_view.stores().localizer();
        deps.library = &m_view.stores().library();
        deps.account = &m_account;
        deps.clock = &m_clock;
        deps.serviceStatus = m_status;
        deps.updates = m_updates;
        deps.desktop = m_desktop;
        deps.consent = std::make_shared<PreferencesConsentRecord>(m_view.stores().preferences());
        deps.dataFolder = [this] { return m_folder.filePath(QStringLiteral("Lumerant")); };
        m_page = m_pages.emplace_back(std::make_unique<SettingsPage>(deps)).get();
        QQuickItem *root = m_view.load(QStringLiteral("Lumerant.Views"), QStringLiteral("SettingsView"),
                                       {{QStringLiteral("page"), QVariant::fromValue<QObject *>(m_page)}});
        m_view.settle();
        return root;
    }

    QTemporaryDir m_folder;
    VirtualClock m_clock;
    FakeAccount m_account;
    std::shared_ptr<FakeServiceStatus> m_status;
    std::shared_ptr<FakeReleaseUpdates> m_updates;
    std::shared_ptr<FakeSettingsDesktop> m_desktop;
    // Pages outlive the view that shows them; each load makes a new one, as the root view does.
    // Waits until the detail list has scrolled the card to its top, as far as the list scrolls (the
    // scroll is animated), and returns where it stopped: a click before then lands where the card was.
    qreal scrolledTo(const QString &card)
    {
        const QQuickItem *detail = m_view.find(QStringLiteral("settingsDetail"));
        const qreal top = std::min(m_view.find(card)->y(),
                                   std::max(0.0, detail->property("contentHeight").toReal() - detail->height()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(1 + detail->property("contentY").toReal(), 1 + top); }, 5000))
            << detail->property("contentY").toReal() << " instead of " << top << " for " << card.toStdString();
        m_view.settle();
        return top;
    }

    // What a screen reader reads as the control's name.
    QString announced(const QString &name)
    {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(m_view.find(name));
        return node ? node->text(QAccessible::Name) : QString();
    }

    std::list<std::unique_ptr<SettingsPage>> m_pages;
    SettingsPage *m_page = nullptr;
    ViewHarness m_view;
};

TEST_F(SettingsViewTest, AppearingNormalisesAndTheOverviewShowsTheStoredChoices)
{
    m_view.stores().preferences().setString(SettingsPage::formatKey, QStringLiteral("PNG"));
    m_view.stores().preferences().setString(SettingsPage::qualityKey, QStringLiteral("high"));
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(m_view.stores().preferences().string(SettingsPage::formatKey), QStringLiteral("jpeg"));
    EXPECT_EQ(m_view.text(QStringLiteral("overviewLine1")), m_view.stores().localizer().t(QStringLiteral("qualityHigh")));
    EXPECT_EQ(m_view.text(QStringLiteral("overviewLine2")), m_view.stores().localizer().t(QStringLiteral("formatJpeg")));
    EXPECT_EQ(m_status->requests, 1) << "the first service check runs on appearing";
    EXPECT_EQ(m_view.text(QStringLiteral("localHistoryCount")), m_page->localHistoryCountText());
}

TEST_F(SettingsViewTest, SectionButtonsSelectOneSectionAndSwitchesFollowTheirBinding)
{
    ASSERT_NE(load(), nullptr);
    EXPECT_TRUE(m_view.property(QStringLiteral("sectionButton_general"), "isSelected").toBool());
    m_view.click(QStringLiteral("sectionButton_data"));
    scrolledTo(QStringLiteral("card_data"));
    EXPECT_EQ(m_page->selectedSection(), SettingsPage::Section::Data);
    EXPECT_TRUE(m_view.property(QStringLiteral("sectionButton_data"), "isSelected").toBool());
    EXPECT_FALSE(m_view.property(QStringLiteral("sectionButton_general"), "isSelected").toBool());

    // The switch is on the General card, which the list scrolled away from.
    m_view.click(QStringLiteral("sectionButton_general"));
    scrolledTo(QStringLiteral("card_general"));
    m_view.click(QStringLiteral("keepSignedInSwitch"));
    EXPECT_FALSE(m_page->keepSignedIn());
    EXPECT_FALSE(m_view.property(QStringLiteral("keepSignedInSwitch"), "isOn").toBool());
    m_view.stores().preferences().setBoolean(m_page->keepSignedInKey(), true); // changed elsewhere
    m_view.settle();
    EXPECT_TRUE(m_view.property(QStringLiteral("keepSignedInSwitch"), "isOn").toBool()) << "the binding survives a click";
    m_view.find(QStringLiteral("keepSignedInSwitch"))->forceActiveFocus();
    m_view.pressKey(Qt::Key_Space);
    EXPECT_FALSE(m_page->keepSignedIn()) << "Space toggles";

    // The detail list brings the chosen section's card to the top, as far as the list scrolls.
    m_view.click(QStringLiteral("sectionButton_api"));
    EXPECT_GT(scrolledTo(QStringLiteral("card_api")), 0);
}

// Each settings switch reads to a screen reader as a check box named by its setting and checked
// exactly while the setting is on, pressed by mouse or by Space, and keeps following the setting
// when it changes elsewhere. Turned off only: turning notifications on asks the desktop first.
TEST_F(SettingsViewTest, SwitchesReadAsCheckableButtonsCheckedWhileOn)
{
    const AccessibilityOn reader;
    const struct
    {
        const char *control;
        const char *card;
        const char *textKey;
        const char *setting;
        QString preference; // the page's own key where empty
    } switches[] = {
        {"keepSignedInSwitch", "card_general", "keepSignedIn", "keepSignedIn", {}},
        {"customerSafeModeSwitch", "card_render", "customerSafeMode", "customerSafeMode", SettingsPage::safeModeKey},
        {"openOutputOnFinishSwitch", "card_render", "openOutputOnFinish", "openOutputOnFinish", SettingsPage::openOutputKey},
        {"generationNotificationsEnabledSwitch", "card_render", "generationNotifications", "generationNotificationsEnabled",
         SettingsPage::notificationsKey},
    };
    Preferences &preferences = m_view.stores().preferences();
    for (const auto &row : switches) {
        if (!row.preference.isEmpty())
            preferences.setBoolean(row.preference, true);
    }
    ASSERT_NE(load(), nullptr);
    for (const auto &row : switches) {
        SCOPED_TRACE(row.control);
        const QString control = QString::fromLatin1(row.control);
        const QString key = row.preference.isEmpty() ? m_page->keepSignedInKey() : row.preference;
        m_view.click(QStringLiteral("sectionButton_") + QString::fromLatin1(row.card).mid(5));
        scrolledTo(QString::fromLatin1(row.card));
        QQuickItem *button = m_view.find(control);
        ASSERT_NE(button, nullptr);
        QAccessibleInterface *node = accessibleNodeOf(button);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(accessibleMismatch(button), "");
        EXPECT_EQ(node->role(), QAccessible::CheckBox);
        EXPECT_EQ(node->text(QAccessible::Name), m_view.stores().localizer().t(QString::fromLatin1(row.textKey)));
        const auto readsOn = [&](bool on) {
            EXPECT_EQ(m_page->property(row.setting).toBool(), on);
            EXPECT_TRUE(node->state().checkable);
            EXPECT_EQ(bool(node->state().checked), on);
            EXPECT_EQ(button->property("isOn").toBool(), on);
        };
        readsOn(true);
        m_view.click(control);
        readsOn(false);
        preferences.setBoolean(key, true); // changed elsewhere
        m_view.settle();
        readsOn(true);
        button->forceActiveFocus(Qt::TabFocusReason);
        m_view.pressKey(Qt::Key_Space);
        readsOn(false);
    }
}

// A picker is announced as its setting and then its value, in the window's language, and follows
// both: the journey finds the Appearance and Language pickers by these names.
TEST_F(SettingsViewTest, PickersAreAnnouncedByTheirSettingThenTheirValue)
{
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(announced("appearanceMenu"), QStringLiteral("Appearance: System"));
    EXPECT_EQ(announced("languageMenu"), QStringLiteral("Language: English"));
    EXPECT_EQ(announced("qualityMenu"), QStringLiteral("Image Quality: ") + m_view.text(QStringLiteral("qualityMenu")));

    m_page->setAppearanceMode(QStringLiteral("dark"));
    m_view.stores().setLanguage(QStringLiteral("ja"));
    m_view.settle();
    EXPECT_EQ(announced("appearanceMenu"), QStringLiteral("\u5916\u89b3\uff1a\u30c0\u30fc\u30af"));
    EXPECT_EQ(announced("languageMenu"), QStringLiteral("\u8a00\u8a9e\uff1a\u65e5\u672c\u8a9e"));
}

// The Language menu reads as a dialog named by its setting and opens on the language in force,
// where a screen reader starts, from the keyboard and from the pointer alike; Escape gives the keys
// back to its button.
TEST_F(SettingsViewTest, TheLanguageMenuIsANamedDialogThatOpensOnTheLanguageInForce)
{
    const AccessibilityOn reader;
    ASSERT_NE(load(), nullptr);
    for (const bool byKeyboard : {true, false}) {
        SCOPED_TRACE(byKeyboard ? "by keyboard" : "by pointer");
        if (byKeyboard) {
            m_view.find(QStringLiteral("languageMenu"))->forceActiveFocus(Qt::TabFocusReason);
            m_view.pressKey(Qt::Key_Space);
        } else {
            m_view.click(QStringLiteral("languageMenu"));
        }
        // Made for each opening, and gone once it closes.
        const QPointer<QObject> menu = m_view.findObject(QStringLiteral("choiceMenu"));
        ASSERT_TRUE(menu && menu->property("opened").toBool());
        QQuickItem *popup = AccessiblePopup::itemOf(menu);
        EXPECT_EQ(dialogMismatch(popup), "");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(popup)->text(QAccessible::Name), QStringLiteral("Language"));
        EXPECT_EQ(dialogFocusMismatch(popup), "");
        EXPECT_EQ(m_view.window()->activeFocusItem(), m_view.find(QStringLiteral("choiceMenuRow3"))) << "English";
        m_view.pressKey(Qt::Key_Escape);
        EXPECT_FALSE(menu && menu->property("opened").toBool());
        EXPECT_EQ(m_view.window()->activeFocusItem(), m_view.find(QStringLiteral("languageMenu")));
    }
}

// Each document's View is read as viewing that document, worded as each language says it, and
// opens it from the mouse and the keyboard.
TEST_F(SettingsViewTest, DocumentButtonsAreReadWithTheirDocumentAndOpenIt)
{
    ASSERT_NE(load(), nullptr);
    const struct
    {
        const char *language;
        const char16_t *privacy;
        const char16_t *terms;
    } cases[] = {
        {"zhHans", u"查看隐私政策", u"查看服务条款"},
        {"ko", u"개인정보 처리방침 보기", u"서비스 이용약관 보기"},
        {"ja", u"プライバシーポリシーを表示", u"利用規約を表示"},
        {"en", u"View Privacy Policy", u"View Terms of Service"},
    };
    for (const auto &c : cases) {
        m_view.stores().setLanguage(QString::fromLatin1(c.language));
        m_view.settle();
        EXPECT_EQ(announced(QStringLiteral("viewPrivacyPolicyButton")), QString::fromUtf16(c.privacy)) << c.language;
        EXPECT_EQ(announced(QStringLiteral("viewTermsOfServiceButton")), QString::fromUtf16(c.terms)) << c.language;
    }

    m_view.click(QStringLiteral("sectionButton_about"));
    scrolledTo(QStringLiteral("card_about"));
    m_view.click(QStringLiteral("viewPrivacyPolicyButton"));
    m_view.find(QStringLiteral("viewTermsOfServiceButton"))->forceActiveFocus();
    m_view.pressKey(Qt::Key_Space);
    EXPECT_EQ(m_desktop->opened,
              (QList<QByteArray>{m_page->privacyPolicyURL().toEncoded(), m_page->termsOfServiceURL().toEncoded()}));
}

// In the dark appearance a switched-off switch shows a light knob on its dark track.
TEST_F(SettingsViewTest, TheOffSwitchsKnobStandsOutFromItsTrackInTheDark)
{
    m_view.stores().setAppearance(QStringLiteral("dark"));
    ASSERT_NE(load(), nullptr);
    m_page->setKeepSignedIn(false);
    m_view.settle();
    const QQuickItem *knob = m_view.find(QStringLiteral("switchKnob"));
    const QQuickItem *trackItem = m_view.find(QStringLiteral("switchTrack"));
    const QColor offTrack = m_view.stores().theme().colors().controlBackground;
    ASSERT_TRUE(QTest::qWaitFor([&] { return knob->x() < 5 && trackItem->property("color").value<QColor>() == offTrack; }, 2000))
        << "the switch never finished turning off";
    const QImage frame = m_view.grab();
    const QPointF centre = knob->mapToScene(QPointF(knob->width() / 2, knob->height() / 2));
    // The track between the knob and the minus mark.
    const QPointF track = knob->mapToScene(QPointF(knob->width() + 4, knob->height() / 2));
    EXPECT_GE(contrastRatio(frame.pixelColor(centre.toPoint()), frame.pixelColor(track.toPoint())), 3.0)
        << frame.pixelColor(centre.toPoint()).name().toStdString() << " on " << frame.pixelColor(track.toPoint()).name().toStdString();
}

TEST_F(SettingsViewTest, DialogsShowAndTheirButtonsAct)
{
    ASSERT_NE(load(), nullptr);
    m_page->viewAIDataConsent();
    m_view.settle();
    EXPECT_EQ(m_view.text(QStringLiteral("inWindowDialogTitle")), m_view.stores().localizer().t(QStringLiteral("aiDataDisclosureTitle")));
    m_view.click(QStringLiteral("inWindowDialogPrimary"));
    m_view.settle();
    EXPECT_TRUE(m_page->dialogs().isEmpty());
}

// A language chosen in the page's own menu lays the page out again in that language (buttons whose
// text now wraps, or no longer does, included) without a warning.
TEST_F(SettingsViewTest, ALanguageChosenLiveLaysThePageOutAgainWithoutAWarning)
{
    ASSERT_NE(load(), nullptr);
    for (const char *language : {"ja", "en", "ko", "zhHans", "en"}) {
        const QVariantList rows = m_page->languageChoices();
        const auto row = std::find_if(rows.begin(), rows.end(), [language](const QVariant &choice) {
            return choice.toMap().value(QStringLiteral("value")).toString() == QLatin1String(language);
        });
        ASSERT_NE(row, rows.end()) << language;
        m_view.click(QStringLiteral("languageMenu"));
        m_view.click(QStringLiteral("choiceMenuRow") + QString::number(row - rows.begin()));
        EXPECT_EQ(m_view.stores().localizer().selected(), QLatin1String(language));
        EXPECT_EQ(m_view.text(QStringLiteral("clearHistoryButton")), m_view.stores().localizer().t(QStringLiteral("clearHistory")));
        for (const QString &warning : m_view.takeWarnings())
            ADD_FAILURE() << "choosing " << language << " warned: " << warning.toStdString();
    }
}

TEST_F(SettingsViewTest, Screenshots)
{
    HistoryRecord record;
    record.id = QUuid::createUuid();
    record.date = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(QCoro::waitFor(m_view.stores().library().addHistory(record)));
    for (const QString &language : {QStringLiteral("zhHans"), QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("ja")}) {
        for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
            m_view.stores().setLanguage(language);
            m_view.stores().setAppearance(appearance);
            ASSERT_NE(load(), nullptr);
            const QString stem = QStringLiteral("settings-%1-%2").arg(language, appearance);
            using Section = SettingsPage::Section;
            for (const auto &[section, name] : {std::pair{Section::General, "general"}, std::pair{Section::Api, "api"},
                                                std::pair{Section::Render, "render"}, std::pair{Section::Data, "data"},
                                                std::pair{Section::About, "about"}}) {
                m_page->selectSection(section);
                QTest::qWait(300); // the scroll animation
                m_view.settle();
                m_view.savePng(stem + u'-' + QLatin1String(name));
            }
            m_page->requestClearHistory();
            m_view.settle();
            QTest::qWait(200); // the dialog's fade-in
            m_view.savePng(stem + QStringLiteral("-dialog1"));
            m_page->dialogSecondary(1);
            m_updates->latest = std::optional<DirectLatestRelease>(
                DirectLatestRelease{QStringLiteral("9.0"), 1, QUrl(QStringLiteral("https://localhost/r.AppImage")), QString(64, u'a')});
            m_page->checkForUpdates();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isCheckingUpdate(); }));
            m_view.settle();
            QTest::qWait(200);
            m_view.savePng(stem + QStringLiteral("-dialog6"));
            m_page->dialogSecondary(6);
        }
    }
}

} // namespace
} // namespace lumerant::test
