#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QWheelEvent>
#include <QTimeZone>

#include <QCoroTask>
#include <QtQml/qqmlextensionplugin.h>

#include "app/ApplicationEvents.h"
#include "app/CommandMenu.h"
#include "app/QuitController.h"
#include "app/ShellViewModel.h"
#include "base/PendingWrites.h"
#include "base/VirtualClock.h"
#include "design/Theme.h"
#include "support/views/ReadableText.h"
#include "support/views/ViewHarness.h"
#include "views/root/RootTestSupport.h"

Q_IMPORT_QML_PLUGIN(Lumerant_AppPlugin)
Q_IMPORT_QML_PLUGIN(Lumerant_ViewsPlugin)

namespace lumerant {
namespace {

const QStringList pages{QStringLiteral("promptOnly"), QStringLiteral("faceSwap"), QStringLiteral("productModel"),
                        QStringLiteral("presets"),    QStringLiteral("history"),  QStringLiteral("settings"),
                        QStringLiteral("recharge")};

struct Screen
{
    const char *language;
    const char *appearance;
    QSize size;
};

const QSize defaultSize(1180, 763);
const QSize minimumSize(980, 680);

// The real main window over the root's fakes, at a language, appearance and size.
class MainWindowPages : protected test::RootFixture
{
protected:
    void load(const Screen &screen)
    {
        m_l.setSelected(QString::fromLatin1(screen.language));
        install(view);
        view.stores().setLanguage(QString::fromLatin1(screen.language));
        view.stores().setAppearance(QString::fromLatin1(screen.appearance));
        view.addStore(QStringLiteral("AppEvents"), &events);
        view.addStore(QStringLiteral("Commands"), &commands);
        view.addStore(QStringLiteral("QuitController"), &quit);
        view.addStore(QStringLiteral("Shell"), &shell);
        ASSERT_NE(view.load(QStringLiteral("Lumerant.App"), QStringLiteral("Main")), nullptr);
        view.resizeWindow(screen.size);
    }

    // A preset and a finished batch with a failure, so the presets and history pages show their
    // lists, totals and cards rather than their empty states.
    void addRecords()
    {
        HistoryRecord record;
        record.date = QDateTime(QDate(2026, 3, 14), QTime(10, 30), QTimeZone::utc());
        record.prompt = QStringLiteral("A linen shirt on a wooden hanger in soft morning light, photographed "
                                       "from the front against a pale wall");
        record.outputFolder = QStringLiteral("/home/mika/Pictures/Lumerant/Product shots/2026-03-14 linen");
        record.sourceFolder = QStringLiteral("/home/mika/Pictures/Sources");
        record.imageCount = 12;
        record.requestedCount = 120;
        record.successes = 117;
        record.failures = 3;
        record.workflow = LumerantWorkflow::productModel;
        // The root's library shows a change at once and holds its write.
        m_heldWrites.push_back(m_library.addHistory(record));
        PromptPreset preset;
        preset.name = QStringLiteral("Spring catalogue, natural light");
        preset.prompt = record.prompt;
        m_heldWrites.push_back(m_library.savePreset(preset));
    }

    test::ViewHarness view;
    ApplicationEvents events;
    CommandMenu commands{events};
    PendingWrites writes;
    VirtualClock clock;
    QuitController quit{events, writes, clock};
    ShellViewModel shell{m_l, &root()};
    std::vector<QCoro::Task<bool>> m_heldWrites;
};

// Every page of the real main window, read as the user sees it: every text legible against what
// is drawn behind it and shown in full. A page that scrolls is read one screenful at a time.
class ReadableTextTest : public ::testing::TestWithParam<Screen>, protected MainWindowPages
{
protected:
    // Reads what the window shows now; `stem` names the frame when LUMERANT_SHOTS_DIR asks for
    // the frames to be kept for review.
    void read(const QString &stem)
    {
        const QImage frame = view.grab();
        saveShot(frame, stem);
        note(test::unreadableTexts(view.window()->contentItem(), frame, view.stores().theme().isDark()));
    }

    // What is open over the page now: the popups in the window's overlay (sheets, confirmations)
    // and the in-window dialogs, read once their fade-in has finished.
    void readOpenLayers(const QString &stem)
    {
        view.settle();
        QList<QQuickItem *> layers;
        collectLayers(view.window()->contentItem(), layers);
        ASSERT_FALSE(layers.isEmpty()) << "nothing open for " << stem.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return std::all_of(layers.begin(), layers.end(), [](const QQuickItem *layer) { return opaque(layer); });
        }, 2000));
        const QImage frame = view.grab();
        saveShot(frame, stem);
        for (QQuickItem *layer : layers)
            note(test::unreadableTexts(layer, frame, view.stores().theme().isDark()));
    }

    static bool opaque(const QQuickItem *item)
    {
        for (; item; item = item->parentItem()) {
            if (item->opacity() < 1)
                return false;
        }
        return true;
    }

    static void collectLayers(QQuickItem *item, QList<QQuickItem *> &layers)
    {
        if (!item->isVisible())
            return;
        const bool popup = item->inherits("QQuickPopupItem");
        if (popup || item->objectName() == QStringLiteral("inWindowDialogCard")) {
            layers.append(item);
            return;
        }
        for (QQuickItem *child : item->childItems())
            collectLayers(child, layers);
    }

    // The sheets and dialogs a user meets on the way: the account sheet, the quit confirmation and
    // the settings page's disclosure and clear-history confirmation.
    void readSheets(const QString &stem)
    {
        root().setShowingAccount(true);
        readOpenLayers(QStringLiteral("accountSheet-") + stem);
        root().setShowingAccount(false);
        quit.requestQuit();
        readOpenLayers(QStringLiteral("quitConfirmation-") + stem);
        quit.answer(false);
        root().setPage(QStringLiteral("settings"));
        view.settle();
        QObject *settings = view.find(QStringLiteral("settingsView"))->property("page").value<QObject *>();
        QMetaObject::invokeMethod(settings, "requestClearHistory");
        readOpenLayers(QStringLiteral("clearHistory-") + stem);
        const int confirmation = settings->property("dialogs").toList().constLast().toMap().value(QStringLiteral("number")).toInt();
        QMetaObject::invokeMethod(settings, "dialogSecondary", Q_ARG(int, confirmation));
        QMetaObject::invokeMethod(settings, "viewAIDataConsent");
        readOpenLayers(QStringLiteral("consentDisclosure-") + stem);
    }

    void saveShot(const QImage &frame, const QString &stem) const
    {
        const QString shots = qEnvironmentVariable("LUMERANT_SHOTS_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            frame.save(shots + QLatin1Char('/') + stem + QStringLiteral(".png"));
        }
    }

    void note(const QList<test::UnreadableText> &findings)
    {
        for (const test::UnreadableText &finding : findings) {
            const QString line = test::describe({finding});
            if (!m_seen.contains(line)) {
                m_seen.insert(line);
                m_findings.append(finding);
            }
        }
    }

    // Each screenful of every scrolling area, then back to the top.
    void readScrolled(QQuickItem *item, const QString &stem)
    {
        if (!item->isVisible())
            return;
        const qreal height = item->height();
        if (item->inherits("QQuickFlickable") && item->property("contentHeight").toReal() > height + 1 && height > 40) {
            const qreal end = item->property("contentHeight").toReal() - height;
            for (qreal y = height * 0.8; ; y += height * 0.8) {
                item->setProperty("contentY", std::min(y, end));
                read(stem + QStringLiteral("-scrolled"));
                if (y >= end)
                    break;
            }
            item->setProperty("contentY", 0);
            view.settle();
        }
        for (QQuickItem *child : item->childItems())
            readScrolled(child, stem);
    }

    QSet<QString> m_seen;
    QList<test::UnreadableText> m_findings;
};

TEST_P(ReadableTextTest, EveryPageCanBeRead)
{
    const Screen screen = GetParam();
    addRecords();
    load(screen);
    for (const QString &page : pages) {
        root().setPage(page);
        view.settle();
        const QString stem = QStringLiteral("%1-%2-%3-%4x%5").arg(page, QString::fromLatin1(screen.language),
                                                                  QString::fromLatin1(screen.appearance))
                                 .arg(screen.size.width()).arg(screen.size.height());
        read(stem);
        readScrolled(view.window()->contentItem(), stem);
    }
    readSheets(QStringLiteral("%1-%2-%3x%4").arg(QString::fromLatin1(screen.language), QString::fromLatin1(screen.appearance))
                   .arg(screen.size.width()).arg(screen.size.height()));
    EXPECT_TRUE(m_findings.isEmpty()) << test::describe(m_findings).toStdString();
}

std::string screenName(const ::testing::TestParamInfo<Screen> &screen)
{
    return std::string(screen.param.language) + "_" + screen.param.appearance + "_"
        + std::to_string(screen.param.size.width());
}

// Both appearances at the window's first size in English, and every language once at the
// smallest window, where long texts run out of room first.
INSTANTIATE_TEST_SUITE_P(Screens, ReadableTextTest,
                         ::testing::Values(Screen{"en", "light", defaultSize}, Screen{"en", "dark", defaultSize},
                                           Screen{"en", "dark", minimumSize}, Screen{"zhHans", "light", minimumSize},
                                           Screen{"ko", "dark", minimumSize}, Screen{"ja", "light", minimumSize}),
                         screenName);

class SmallWindowTest : public ::testing::Test, protected MainWindowPages
{
};

// In the smallest window the workspace scrolls, and the wheel scrolls it over the prompt box too
// while the box has nothing of its own to scroll.
TEST_F(SmallWindowTest, TheWheelOverThePromptBoxScrollsTheWorkspace)
{
    load(Screen{"en", "light", minimumSize});
    root().setPage(QStringLiteral("promptOnly"));
    view.settle();
    QQuickItem *editor = view.find(QStringLiteral("promptEditor"));
    ASSERT_NE(editor, nullptr);
    QQuickItem *page = editor->parentItem();
    while (page && !(page->inherits("QQuickFlickable") && page->property("contentHeight").toReal() > page->height() + 1))
        page = page->parentItem();
    ASSERT_NE(page, nullptr) << "the workspace does not scroll at the smallest size";
    const qreal before = page->property("contentY").toReal();
    const QPointF centre = editor->mapToScene(QPointF(editor->width() / 2, editor->height() / 2));
    QWheelEvent wheel(centre, view.window()->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.window(), &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->property("contentY").toReal() > before + 10; }, 2000));
}

} // namespace
} // namespace lumerant
