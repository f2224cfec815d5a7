#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <QWheelEvent>

#include <QCoroTask>

#include "app/MainWindowFixture.h"
#include "base/RawValueEnum.h"
#include "design/LayoutFormulas.h"
#include "design/Theme.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"
#include "support/views/ReadableText.h"
#include "views/root/RootScreenTour.h"

namespace lumerant {
namespace {

// What a case reads of its screen: the whole window's tour, every label that must fit, or both.
// Whether a label fits does not depend on the appearance, so one appearance of a language and size
// reads the labels.
enum class Reading { tourAndLabels, tour, labels };

struct Screen
{
    const char *language;
    const char *appearance;
    QSize size;
    Reading reading = Reading::tourAndLabels;
};

const QSize defaultSize(1180, 763);
const QSize minimumSize(980, 680);
// A window maximised on a common 1920×1080 screen.
const QSize maximisedSize(1920, 1080);

// The sidebar column at its first width with the split's handle, beside the page.
constexpr int sidebarColumnWidth = 241;

// Whether a window this wide sets the workspace's three panels side by side.
bool panelsSideBySide(int windowWidth)
{
    const double page = LayoutFormulas::pageWidth(windowWidth - sidebarColumnWidth);
    return LayoutFormulas::panelsSideBySide(LayoutFormulas::mainColumnWidth(page));
}

// A few points above the narrowest window whose workspace sets its panels side by side, where
// they are narrowest, at the first size's height.
QSize sideBySideSize()
{
    int width = minimumSize.width();
    while (!panelsSideBySide(width))
        ++width;
    return {width + 4, defaultSize.height()};
}

// The shared main window at a language, appearance and size.
class SizedMainWindow : public test::MainWindowTest
{
protected:
    void load(const Screen &screen)
    {
        MainWindowTest::load(QString::fromLatin1(screen.language), QString::fromLatin1(screen.appearance));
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

    std::vector<QCoro::Task<bool>> m_heldWrites;
};

// Every page of the real main window, read as the user sees it: every text legible against what
// is drawn behind it and shown in full. A page that scrolls is read one screenful at a time.
class ReadableTextTest : public SizedMainWindow, public ::testing::WithParamInterface<Screen>
{
protected:
    // Reads what the window shows now; `stem` names the frame when LUMERANT_SHOTS_DIR asks for
    // the frames to be kept for review.
    void read(const QString &stem)
    {
        const QImage frame = view.grab();
        saveShot(frame, stem);
        note(test::unreadableTexts(view.window()->contentItem(), frame, m_theme.isDark()));
    }

    // What is open over the page now: the popups in the window's overlay (sheets, confirmations)
    // and the in-window dialogs, read once their fade-in has finished.
    // A dialog put away at the last stop may still be fading out: wait until what is open is
    // fully shown.
    void readOpenLayers(const QString &stem)
    {
        QList<QQuickItem *> layers;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            layers = openLayers();
            return std::all_of(layers.begin(), layers.end(), [](const QQuickItem *layer) { return test::effectiveOpacity(layer) >= 1; });
        }, 2000)) << stem.toStdString();
        const QImage frame = view.grab();
        saveShot(frame, stem);
        for (QQuickItem *layer : layers)
            note(test::unreadableTexts(layer, frame, m_theme.isDark()));
    }

    QList<QQuickItem *> openLayers() const
    {
        QList<QQuickItem *> layers;
        collectLayers(view.window()->contentItem(), layers);
        return layers;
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
        for (test::UnreadableText finding : findings) {
            const QString line = test::describe({finding});
            if (!m_seen.contains(line)) {
                m_seen.insert(line);
                finding.where = m_stop + QStringLiteral(": ") + finding.where;
                m_findings.append(finding);
            }
        }
    }

    // Each screenful of every scrolling area, then back to the top. An area that scrolls offers a
    // scroll bar, so that a pointer without a wheel reaches what lies below too.
    void readScrolled(QQuickItem *item, const QString &stem)
    {
        if (!item->isVisible())
            return;
        const qreal height = item->height();
        if (item->inherits("QQuickFlickable") && item->property("contentHeight").toReal() > height + 1 && height > 40) {
            if (!hasScrollBar(item))
                note({{QString(), test::ScreenTour::describe(item), QStringLiteral("scrolls with no scroll bar")}});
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

    // A scroll view keeps its bars beside the area it scrolls, a bare area among its own children.
    static bool hasScrollBar(const QQuickItem *area)
    {
        const QQuickItem *holder = area->parentItem() && area->parentItem()->inherits("QQuickScrollView") ? area->parentItem() : area;
        const QList<QQuickItem *> children = holder->childItems();
        return std::any_of(children.begin(), children.end(), [](const QQuickItem *child) { return child->inherits("QQuickScrollBar"); });
    }

    // Reads only `objectName`'s part of the window, and the titles in it that must keep to one line.
    void readPart(const QString &objectName, const QString &stem)
    {
        view.settle();
        QQuickItem *part = view.find(objectName);
        ASSERT_NE(part, nullptr) << objectName.toStdString();
        const QImage frame = view.grab();
        saveShot(frame, stem);
        note(test::unreadableTexts(part, frame, m_theme.isDark()));
        noteWrappedTitles(part);
    }

    // Titles and control labels (the texts in the items named here) that must stay on one line
    // wherever the window lets them.
    void noteWrappedTitles(QQuickItem *item, const QString &title = {})
    {
        static const QStringList oneLine{QStringLiteral("settingsMenuTitle"), QStringLiteral("queuePreviewSheetTitle"),
                                         QStringLiteral("comparisonTitle")};
        if (!item->isVisible())
            return;
        const QString named = oneLine.contains(item->objectName()) ? item->objectName() : title;
        if (!named.isEmpty() && item->property("lineCount").toInt() > 1)
            note({{item->property("text").toString(), named,
                   QStringLiteral("wraps onto %1 lines").arg(item->property("lineCount").toInt())}});
        for (QQuickItem *child : item->childItems())
            noteWrappedTitles(child, named);
    }

    // Where the user looks first on a workflow page, as the page opens (not scrolled): the primary
    // button shows whole, and the panels reach down to the bottom of the work area.
    void noteWorkspaceFits()
    {
        for (const QQuickItem *button : visibleItems(QStringLiteral("promptGenerateButton"))) {
            const QRectF box = sceneRect(button);
            const QRectF shown = shownPart(button);
            if (shown.height() < box.height() - 1 || shown.width() < box.width() - 1)
                note({{button->property("text").toString(), test::ScreenTour::describe(button),
                       QStringLiteral("shows %1 of its %2 points' height without scrolling").arg(std::max(shown.height(), 0.0)).arg(box.height())}});
        }
        for (const QQuickItem *column : visibleItems(QStringLiteral("workspaceMainColumn"))) {
            const qreal empty = column->height() - column->property("contentHeight").toReal();
            if (empty > 1)
                note({{QString(), test::ScreenTour::describe(column), QStringLiteral("leaves %1 points empty below its panels").arg(empty)}});
        }
    }

    // The window sets the workspace's panels as the sizes above assume, so that the size just
    // above the side-by-side width stays just above it.
    void expectPanelsAsFormulasSay()
    {
        const QList<QQuickItem *> details = visibleItems(QStringLiteral("shellDetail"));
        const QList<QQuickItem *> workspaces = visibleItems(QStringLiteral("creationWorkspace"));
        ASSERT_EQ(details.size(), 1);
        ASSERT_EQ(workspaces.size(), 1);
        EXPECT_EQ(details.first()->x(), sidebarColumnWidth);
        const int width = view.window()->width();
        EXPECT_EQ(workspaces.first()->property("sideBySide").toBool(), panelsSideBySide(width)) << width;
    }

    // Every text in the named part shows whole as the page opens, without scrolling it.
    void noteShownWhole(const QString &objectName)
    {
        for (QQuickItem *part : visibleItems(objectName)) {
            QList<QQuickItem *> pending{part};
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeFirst();
                if (!item->isVisible())
                    continue;
                const QRectF box = sceneRect(item);
                if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()
                    && shownPart(item).height() < box.height() - 1)
                    note({{item->property("text").toString(), test::ScreenTour::describe(item),
                           QStringLiteral("is not shown whole without scrolling")}});
                pending.append(item->childItems());
            }
        }
    }

    QList<QQuickItem *> visibleItems(const QString &objectName) const
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{view.window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item->isVisible())
                continue;
            if (item->objectName() == objectName)
                found.append(item);
            pending.append(item->childItems());
        }
        return found;
    }

    static QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(QPointF(0, 0), item->size())); }

    // The part of the item inside the window and every clipping ancestor.
    static QRectF shownPart(const QQuickItem *item)
    {
        QRectF shown = sceneRect(item) & QRectF(QPointF(0, 0), item->window()->size());
        for (const QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
            if (ancestor->clip())
                shown &= sceneRect(ancestor);
        }
        return shown;
    }

    // Every value the toolbar's ratio and commerce-platform controls and the settings page's
    // provider control can show, every workflow's title, the history filters and the image
    // preview's titles: each shown whole, on one line where it is a title or a control's label,
    // and nothing out of reach of its scroll area. As a page opens, a workflow's primary button
    // and the whole settings overview show without scrolling.
    void readEveryLabel()
    {
        for (const LumerantWorkflow workflow : allCases<LumerantWorkflow>()) {
            m_stop = QStringLiteral("%1 page").arg(rawValue(workflow));
            root().setPage(rawValue(workflow));
            view.settle();
            expectPanelsAsFormulasSay();
            noteWorkspaceFits();
            readPage(rawValue(workflow));
            for (const AspectRatioOption ratio : allCases<AspectRatioOption>()) {
                m_stop = QStringLiteral("%1 ratio %2").arg(rawValue(workflow), rawValue(ratio));
                engine(workflow).setRatio(ratio);
                readPart(QStringLiteral("creationWorkspaceHeader"), stem(rawValue(ratio)));
            }
        }
        BatchViewModel &product = engine(LumerantWorkflow::productModel);
        product.setSuiteMode(true);
        for (const CommercePlatform platform : allCases<CommercePlatform>()) {
            m_stop = QStringLiteral("commerce platform %1").arg(rawValue(platform));
            product.setCommercePlatform(platform);
            readPart(QStringLiteral("creationWorkspaceHeader"), stem(rawValue(platform)));
        }
        product.setSuiteMode(false);

        root().setPage(QStringLiteral("settings"));
        for (const ImageProvider provider : allCases<ImageProvider>()) {
            m_stop = QStringLiteral("settings with %1").arg(rawValue(provider));
            m_preferences.setString(QStringLiteral("aiImageProvider"), rawValue(provider));
            view.settle();
            noteShownWhole(QStringLiteral("settingsSidebarScroller"));
            readWindow(QStringLiteral("settings-") + rawValue(provider));
        }
        m_stop = QStringLiteral("history");
        root().setPage(QStringLiteral("history"));
        readPage(QStringLiteral("history"));

        m_stop = QStringLiteral("image preview sheet");
        root().setPage(QStringLiteral("faceSwap"));
        view.settle();
        QObject *panel = view.findObject(QStringLiteral("queuePanel"));
        ASSERT_NE(panel, nullptr);
        QMetaObject::invokeMethod(panel->property("queue").value<QObject *>(), "openCard",
                                  Q_ARG(QString, m_folder.filePath(QStringLiteral("images/source.png"))));
        view.settle();
        readOpenLayers(stem(QStringLiteral("preview-sheet")));
        for (QQuickItem *layer : openLayers())
            noteWrappedTitles(layer);
    }

    QString stem(const QString &what) const
    {
        const Screen screen = GetParam();
        return QStringLiteral("labels-%1-%2-%3").arg(what, QString::fromLatin1(screen.language)).arg(screen.size.width());
    }

    void readWindow(const QString &what)
    {
        view.settle();
        read(stem(what));
        noteWrappedTitles(view.window()->contentItem());
        readScrolled(view.window()->contentItem(), stem(what));
    }

    // A page as it opens, which the tour, where it ran, has read already but for its titles.
    void readPage(const QString &what)
    {
        if (GetParam().reading == Reading::labels) {
            readWindow(what);
            return;
        }
        view.settle();
        noteWrappedTitles(view.window()->contentItem());
    }

    void readTour(const Screen &screen);

    QString m_stop; // the tour's stop being read, for the failure message
    QSet<QString> m_seen;
    QList<test::UnreadableText> m_findings;
};

// Every screen of the window tour (each workflow in its modes, presets and history with records,
// settings, credits, the sheets and dialogs, the quit confirmation): a sheet or dialog is read on
// its own, a page in each of its screenfuls. Then, on the same window, every label that must fit.
TEST_P(ReadableTextTest, EveryScreenCanBeRead)
{
    const Screen screen = GetParam();
    addRecords();
    test::fillRootForTour(*this);
    load(screen);
    if (screen.reading != Reading::labels)
        readTour(screen);
    if (screen.reading != Reading::tour)
        readEveryLabel();
    EXPECT_TRUE(m_findings.isEmpty()) << test::describe(m_findings).toStdString();
}

void ReadableTextTest::readTour(const Screen &screen)
{
    test::ScreenTour tour(view);
    test::addRootScreens(tour, *this, view);
    tour.add({QStringLiteral("quit confirmation"), [this] { quit.requestQuit(); }, [this] { quit.answer(false); }});
    const auto popup = [this](const char *name, const char *method) {
        QMetaObject::invokeMethod(view.findObject(QString::fromLatin1(name)), method);
    };
    tour.add({QStringLiteral("command menu"), [popup] { popup("commandMenu", "open"); }, [popup] { popup("commandMenu", "close"); }});
    tour.add({QStringLiteral("ideas menu"),
              [this] {
                  root().setPage(QStringLiteral("promptOnly"));
                  view.settle();
                  view.click(QStringLiteral("sourcePromptRecommendationMenu"));
              },
              [popup] { popup("recommendationMenu", "close"); }});
    tour.visit([&](const test::ScreenStop &stop) {
        view.settle();
        m_stop = stop.name;
        const QString stem = QStringLiteral("%1-%2-%3-%4x%5").arg(QString(stop.name).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')),
                                                                  QString::fromLatin1(screen.language), QString::fromLatin1(screen.appearance))
                                 .arg(screen.size.width()).arg(screen.size.height());
        if (!openLayers().isEmpty()) {
            readOpenLayers(stem);
            return;
        }
        read(stem);
        noteWorkspaceFits();
        readScrolled(view.window()->contentItem(), stem);
    });
}

std::string screenName(const ::testing::TestParamInfo<Screen> &screen)
{
    return std::string(screen.param.language) + "_" + screen.param.appearance + "_"
        + std::to_string(screen.param.size.width());
}

// Both appearances at the window's first size in English, Japanese there too (its lines wrap
// between any two characters), and every language once at the smallest window, where long texts
// run out of room first; the labels in Korean and Chinese at the first size and just above the
// width where the workspace's panels go side by side and are at their narrowest; maximised, the
// labels in English and Japanese.
INSTANTIATE_TEST_SUITE_P(Screens, ReadableTextTest,
                         ::testing::Values(Screen{"en", "light", defaultSize}, Screen{"en", "dark", defaultSize, Reading::tour},
                                           Screen{"ja", "dark", defaultSize},
                                           Screen{"ko", "light", defaultSize, Reading::labels},
                                           Screen{"zhHans", "dark", defaultSize, Reading::labels},
                                           Screen{"ko", "dark", sideBySideSize(), Reading::labels},
                                           Screen{"zhHans", "light", sideBySideSize(), Reading::labels},
                                           Screen{"en", "dark", minimumSize}, Screen{"zhHans", "light", minimumSize},
                                           Screen{"ko", "dark", minimumSize}, Screen{"ja", "light", minimumSize},
                                           Screen{"en", "light", maximisedSize, Reading::labels},
                                           Screen{"ja", "dark", maximisedSize, Reading::labels}),
                         screenName);

class SmallWindowTest : public SizedMainWindow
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
