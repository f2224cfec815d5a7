#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <ctime>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>

#include "base/CoroutineSupport.h"
#include "base/Preferences.h"
#include "design/ImageLoad.h"
#include "design/QmlStores.h"
#include "design/Theme.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "platform/ColorSchemeSource.h"
#include "views/QueueBatch.h"
#include "views/queue/QueueEngine.h"
#include "views/queue/QueueViewModel.h"
#include "views/workspace/WorkspaceViewState.h"

Q_IMPORT_QML_PLUGIN(Lumerant_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Lumerant_ViewsPlugin)

using namespace lumerant;

namespace {

// The engine of the 10,000-job batch.
class BatchEngine final : public QueueEngine
{
public:
    QStringList images() const override { return bench::batch().images; }
    QList<ImageJob> jobs() const override { return bench::batch().jobs; }
    QList<QueueRootInput> queueRoots() const override { return bench::batch().roots; }
    std::optional<QString> selectedSourcePath() const override { return std::nullopt; }
    int perImage() const override { return 4; }
    bool isRunning() const override { return false; }
    bool isFreeMode() const override { return false; }
    bool hasUsableInput() const override { return true; }
    int standbyCount() const override { return 2500; }
    void selectSource(const QUrl &) override {}
    void removeSources(const QSet<QString> &) override {}
    void removeRoot(const QUrl &) override {}
    void regenerateSources(const QSet<QString> &, std::optional<int>) override {}
    void chooseItems() override {}
    int loadItems(const QList<QUrl> &) override { return 0; }
    void rebuildSources(bool) override {}
    void clearBatch() override {}
};

class NoDesktop final : public DesktopActions
{
public:
    void open(const QString &) override {}
    void reveal(const QString &) override {}
};

int loads = 0;
int decodes = 0;
// Previews' file checks run on pool threads; those on the GUI thread hold up a frame.
std::atomic<int> fileChecks = 0;
std::atomic<int> guiFileChecks = 0;

// Resumes the awaiting coroutine on the next turn of the event loop, as a pool thread's answer does.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { detail::resumeOnNextTurn(handle); }
    void await_resume() const noexcept {}
};

// Like the thumbnail loader: a load whose thumbnail is gone by its turn is dropped undecoded.
QCoro::Task<QImage> countingDecoder(ImageLoad::Request request)
{
    ++loads;
    co_await NextTurn();
    if (request.cancel.isCancelled())
        co_return QImage();
    ++decodes;
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    co_return image;
}

// An offscreen window of a queue column's size showing `item`, its first frame drawn.
std::unique_ptr<QQuickWindow> showInQueueColumn(QQuickItem *item)
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(380, 763);
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(380, 763));
    // As in the app, whose engine takes the window's: delegates beyond the view are made a slice
    // per frame instead of all in the frame that first needs them.
    qmlEngine(item)->setIncubationController(window->incubationController());
    window->show();
    window->grabWindow();
    return window;
}

// The queue panel of the batch in an offscreen window of a queue column's size.
struct Scene
{
    QTemporaryDir folder;
    Preferences preferences{QStringLiteral("bench-queue"), folder.path()};
    Localizer localizer{preferences, LocalizationTable::builtIn()};
    FixedColorSchemeSource desktopScheme{ColorScheme::light};
    Theme theme{preferences, desktopScheme, &localizer};
    BatchEngine engine;
    WorkspaceViewState state;
    NoDesktop desktop;
    QueueViewModel queue{engine,
                         state,
                         desktop,
                         preferences,
                         LumerantWorkflow::productModel,
                         [gui = QThread::currentThread()](const QString &) {
                             ++fileChecks;
                             guiFileChecks += QThread::currentThread() == gui;
                             return true;
                         },
                         [](const QString &) { return false; }};
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *panel = nullptr;

    explicit Scene(bool gallery)
    {
        loads = 0;
        decodes = 0;
        fileChecks = 0;
        guiFileChecks = 0;
        state.setGalleryPresentation(gallery);
        ImageLoad::setLoader(countingDecoder);
        qml.addImportPath(QStringLiteral("qrc:/"));
        QmlStores::install(qml, {{QStringLiteral("Localizer"), QmlStores::existing(&localizer)},
                                 {QStringLiteral("Theme"), QmlStores::existing(&theme)}});
        QQmlComponent component(&qml);
        component.setData("import Lumerant.Views\nQueuePanel {}", QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        panel = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("queue"), QVariant::fromValue<QObject *>(&queue)},
             {QStringLiteral("width"), 380},
             {QStringLiteral("height"), 763}}));
        if (!panel)
            qFatal("%s", qPrintable(component.errorString()));
        window = showInQueueColumn(panel);
    }

    ~Scene()
    {
        delete panel;
        window.reset();
        ImageLoad::setLoader({});
    }

    // Loaders place their items as visual children only.
    QQuickItem *find(const char *name) const
    {
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String(name))
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }
};

// The thumbnails of the bare views: the same 40-point images, ready at once.
class FilledImages final : public QQuickImageProvider
{
public:
    FilledImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &, QSize *size, const QSize &) override
    {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        *size = image.size();
        return image;
    }
};

// What Qt itself costs: a bare ListView or GridView with the queue's row count, row or cell size
// and thumbnails, in a window of the same size, for the queue's figures to be read against.
struct BareScene
{
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *view = nullptr;

    BareScene(bool gallery, int rows, double rowHeight, double cellWidth)
    {
        qml.addImageProvider(QStringLiteral("filled"), new FilledImages);
        QQmlComponent component(&qml);
        component.setData(gallery ? R"(
import QtQuick
GridView {
    required property real rowHeight
    clip: true
    reuseItems: true
    delegate: Item {
        required property int index
        width: GridView.view.cellWidth
        height: GridView.view.cellHeight
        Image { x: 4; width: parent.width - 8; height: width; source: "image://filled/" + index }
        Text { x: 4; y: parent.width; text: "product-photo-" + index + ".jpg" }
    }
}
)" : R"(
import QtQuick
ListView {
    required property real rowHeight
    clip: true
    reuseItems: true
    delegate: Item {
        required property int index
        width: ListView.view.width
        height: rowHeight
        Image { x: 8; y: 4; width: 40; height: 40; source: "image://filled/" + index }
        Text { x: 56; y: 4; text: "product-photo-" + index + ".jpg" }
        Text { x: 56; y: 24; text: "2 of 4" }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/bench/Bare.qml")));
        view = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("rowHeight"), rowHeight}, {QStringLiteral("model"), rows}}));
        if (!view)
            qFatal("%s", qPrintable(component.errorString()));
        if (gallery) {
            view->setProperty("cellWidth", cellWidth);
            view->setProperty("cellHeight", rowHeight);
        }
        window = showInQueueColumn(view);
    }

    ~BareScene()
    {
        delete view;
        window.reset();
    }
};

int liveDelegates(QQuickItem *view)
{
    const auto *content = view->property("contentItem").value<QQuickItem *>();
    const QList<QQuickItem *> children = content->childItems();
    return int(std::count_if(children.begin(), children.end(), [](QQuickItem *item) { return item->isVisible(); }));
}

// Scrolls the whole view once, one frame per 90 points, each frame rendered (software backend)
// and followed by what the app's event loop does between frames: posted events and deferred
// deletions. Without that, every delegate the view destroys stays alive for the whole scroll and
// the script heap grows with it. The frame times in order of size and the most delegates alive
// at once.
struct Scrolled
{
    std::vector<double> frames;
    // The GUI thread's own CPU time of each frame: on a busy machine the wall-clock frames also
    // count the time the thread waited for a core.
    std::vector<double> cpuFrames;
    int mostAlive = 0;
};

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Scrolled scrollOnce(QQuickWindow &window, QQuickItem *view)
{
    Scrolled scrolled;
    const double height = view->property("contentHeight").toDouble();
    for (double y = 0; y < height; y += 90) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        view->setProperty("contentY", y);
        window.grabWindow();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scrolled.frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        scrolled.cpuFrames.push_back(threadCpuMs() - cpuStart);
        scrolled.mostAlive = std::max(scrolled.mostAlive, liveDelegates(view));
    }
    view->setProperty("contentY", 0);
    std::sort(scrolled.frames.begin(), scrolled.frames.end());
    std::sort(scrolled.cpuFrames.begin(), scrolled.cpuFrames.end());
    return scrolled;
}

double percentile(const std::vector<double> &sorted, double p)
{
    return sorted.at(size_t(p * double(sorted.size() - 1)));
}

void reportFrames(benchmark::State &state, const Scrolled &scrolled)
{
    const std::vector<double> &frames = scrolled.frames;
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p95_ms"] = percentile(frames, 0.95);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["slowest_ms"] = frames.back();
    state.counters["over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
    state.counters["over_33ms"] = double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 33; }));
    state.counters["most_live_delegates"] = scrolled.mostAlive;
    state.counters["cpu_median_ms"] = percentile(scrolled.cpuFrames, 0.5);
    state.counters["cpu_p99_ms"] = percentile(scrolled.cpuFrames, 0.99);
    state.counters["cpu_slowest_ms"] = scrolled.cpuFrames.back();
}

// The queue's list or gallery scrolled once, then the bare view of the same rows: the queue's
// figures, how many thumbnails were decoded and result files checked, and its median and p99
// frame as a ratio to the bare view's.
void scroll(benchmark::State &state, bool gallery, const char *listName)
{
    Scrolled queue;
    int rows = 0;
    double rowHeight = 0, cellWidth = 0;
    {
        Scene scene(gallery);
        QQuickItem *view = scene.find(listName);
        if (!view) {
            state.SkipWithError("no list");
            return;
        }
        // What the first frame cost: only the rows in view are decoded and checked.
        QCoreApplication::processEvents();
        state.counters["decodes_at_rest"] = decodes;
        state.counters["file_checks_at_rest"] = fileChecks.load();
        loads = 0;
        decodes = 0;
        fileChecks = 0;
        guiFileChecks = 0;
        for (auto _ : state)
            queue = scrollOnce(*scene.window, view);
        rows = view->property("count").toInt();
        rowHeight = gallery ? view->property("cellHeight").toDouble() : view->property("contentHeight").toDouble() / std::max(rows, 1);
        cellWidth = view->property("cellWidth").toDouble();
    }
    if (queue.frames.empty())
        return;
    reportFrames(state, queue);
    state.counters["loads_per_scroll"] = double(loads) / double(state.iterations());
    state.counters["decodes_per_scroll"] = double(decodes) / double(state.iterations());
    state.counters["file_checks_per_scroll"] = double(fileChecks) / double(state.iterations());
    state.counters["gui_file_checks_per_scroll"] = double(guiFileChecks) / double(state.iterations());

    BareScene bare(gallery, rows, rowHeight, cellWidth);
    const Scrolled baseline = scrollOnce(*bare.window, bare.view);
    state.counters["bare_frames"] = double(baseline.frames.size());
    state.counters["bare_median_ms"] = percentile(baseline.frames, 0.5);
    state.counters["bare_p99_ms"] = percentile(baseline.frames, 0.99);
    state.counters["bare_cpu_median_ms"] = percentile(baseline.cpuFrames, 0.5);
    state.counters["bare_cpu_p99_ms"] = percentile(baseline.cpuFrames, 0.99);
    state.counters["median_to_bare"] = percentile(queue.frames, 0.5) / percentile(baseline.frames, 0.5);
    state.counters["p99_to_bare"] = percentile(queue.frames, 0.99) / percentile(baseline.frames, 0.99);
}

void BM_QueueListScroll(benchmark::State &state)
{
    scroll(state, false, "queueRootSections");
}
BENCHMARK(BM_QueueListScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QueueGalleryScroll(benchmark::State &state)
{
    scroll(state, true, "queueGalleryList");
}
BENCHMARK(BM_QueueGalleryScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
