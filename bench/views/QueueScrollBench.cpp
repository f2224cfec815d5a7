#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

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
    QList<ImageJob> previewJobs() const override { return bench::batch().jobs; }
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

int decodes = 0;
int fileChecks = 0;

QCoro::Task<QImage> countingDecoder(QString, int)
{
    ++decodes;
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    co_return image;
}

// The queue panel of the batch in an offscreen window of a queue column's size.
struct Scene
{
    QTemporaryDir folder;
    Preferences preferences{QStringLiteral("bench-queue"), folder.path()};
    Localizer localizer{preferences, LocalizationTable::shared()};
    FixedColorSchemeSource desktopScheme{ColorScheme::light};
    Theme theme{preferences, desktopScheme, &localizer};
    BatchEngine engine;
    WorkspaceViewState state;
    NoDesktop desktop;
    QueueViewModel queue{engine,
                         state,
                         desktop,
                         LumerantWorkflow::productModel,
                         [](const QString &) {
                             ++fileChecks;
                             return true;
                         },
                         [](const QString &) { return false; }};
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *panel = nullptr;

    explicit Scene(bool gallery)
    {
        decodes = 0;
        fileChecks = 0;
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
        window = std::make_unique<QQuickWindow>();
        window->resize(380, 763);
        panel->setParentItem(window->contentItem());
        panel->setSize(QSizeF(380, 763));
        window->show();
        window->grabWindow();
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

int liveDelegates(QQuickItem *view)
{
    const auto *content = view->property("contentItem").value<QQuickItem *>();
    const QList<QQuickItem *> children = content->childItems();
    return int(std::count_if(children.begin(), children.end(), [](QQuickItem *item) { return item->isVisible(); }));
}

// Scrolls the whole list once, one frame per 90 points, each frame rendered (software backend):
// reports the slowest and the mean frame, the most delegates alive at once and how many
// thumbnails were decoded and result files checked over the whole scroll.
void scroll(benchmark::State &state, bool gallery, const char *listName)
{
    Scene scene(gallery);
    QQuickItem *view = scene.find(listName);
    if (!view) {
        state.SkipWithError("no list");
        return;
    }
    std::vector<double> frames;
    int mostAlive = 0;
    // What the first frame cost: only the rows in view are decoded and checked.
    state.counters["decodes_at_rest"] = decodes;
    state.counters["file_checks_at_rest"] = fileChecks;
    decodes = 0;
    fileChecks = 0;
    for (auto _ : state) {
        const double height = view->property("contentHeight").toDouble();
        for (double y = 0; y < height; y += 90) {
            const auto start = std::chrono::steady_clock::now();
            view->setProperty("contentY", y);
            scene.window->grabWindow();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            frames.push_back(ms);
            mostAlive = std::max(mostAlive, liveDelegates(view));
        }
        view->setProperty("contentY", 0);
    }
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    const auto percentile = [&frames](double p) { return frames.at(size_t(p * double(frames.size() - 1))); };
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(0.5);
    state.counters["p95_ms"] = percentile(0.95);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["slowest_ms"] = frames.back();
    state.counters["over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
    state.counters["most_live_delegates"] = mostAlive;
    state.counters["decodes_per_scroll"] = double(decodes) / double(state.iterations());
    state.counters["file_checks_per_scroll"] = double(fileChecks) / double(state.iterations());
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
