#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "engine/FileDialogDesktop.h"
#include "engine/FilePickerPlaces.h"
#include "localisation/Localizer.h"
#include "support/BenchMain.h"
#include "support/EngineFixture.h"
#include "support/StallMeter.h"

using namespace lumerant;

namespace {

constexpr int imageCount = 1000;

// A folder of small PNG files, made once.
const QString &imageFolder()
{
    static QTemporaryDir folder;
    static const bool filled = [] {
        const QByteArray bytes = bench::pngImage();
        for (int i = 0; i < imageCount; ++i) {
            QFile file(folder.filePath(QStringLiteral("product-photo-%1.png").arg(i, 4, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }();
    static const QString path = filled ? folder.path() : QString();
    return path;
}

// The window behind the panel, kept drawing by an endless animation, with the longest time
// between two of its frames.
struct WindowBehind
{
    QQmlEngine qml;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> content;
    QElapsedTimer sinceFrame;
    double longestFrameMs = 0;
    int frames = 0;

    WindowBehind()
    {
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nRectangle { width: 400; height: 400; color: \"teal\"\n"
                          "RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }",
                          QUrl(QStringLiteral("qrc:/bench/Behind.qml")));
        content.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!content)
            qFatal("%s", qPrintable(component.errorString()));
        content->setParentItem(window.contentItem());
        window.resize(1180, 763);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
            if (sinceFrame.isValid())
                longestFrameMs = std::max(longestFrameMs, double(sinceFrame.nsecsElapsed()) / 1e6);
            sinceFrame.restart();
            ++frames;
        }, Qt::DirectConnection);
        window.show();
    }

    void reset()
    {
        longestFrameMs = 0;
        frames = 0;
        sinceFrame.invalidate();
    }
};

bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(60'000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QFileDialog *openPanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<QFileDialog *>(widget); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

int listedRows(QFileDialog *panel)
{
    const auto *list = panel->findChild<QListView *>(QStringLiteral("listView"));
    return list->model()->rowCount(list->rootIndex());
}

// The source panel opened over a folder of 1,000 images, every image selected and chosen with
// Open, while a window behind it draws: the longest frame of that window and the GUI thread's
// longest stall from the open to the answer (and until the folder is listed alone), the time from
// the open until the panel lists the folder, and from Open pressed until the answer is back.
void BM_SourcePanelOf1000Images(benchmark::State &state)
{
    const QString folder = imageFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("no image folder");
        return;
    }
    // The panel opens in the home folder the first time.
    qputenv("HOME", folder.toLocal8Bit());
    QTemporaryDir config;
    Preferences preferences(QStringLiteral("bench-panel"), config.path());
    FileDialogDesktop desktop(preferences);
    // The application has its texts long before any panel opens.
    Localizer::textFor(preferences, FilePickerPlaces::titleKey(FilePicker::sources));
    WindowBehind behind;
    waitUntil([&behind] { return behind.frames > 3; });

    double longestFrame = 0, longestStall = 0, longestBusy = 0, listed = 0, answered = 0;
    double openingFrame = 0, openingBusy = 0;
    int chosen = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        behind.reset();
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<std::optional<QList<QUrl>>> panelTask = desktop.chooseSourceItems();
        QFileDialog *panel = nullptr;
        if (!waitUntil([&panel] { return (panel = openPanel()) != nullptr && listedRows(panel) == imageCount; })) {
            state.SkipWithError("the panel did not list the folder");
            return;
        }
        listed = std::max(listed, double(timer.nsecsElapsed()) / 1e6);
        // The user sees the list before selecting in it.
        const int framesListed = behind.frames;
        waitUntil([&] { return behind.frames > framesListed; });
        openingFrame = std::max(openingFrame, behind.longestFrameMs);
        openingBusy = std::max(openingBusy, meter.largestBusyMs());
        // Selecting and pressing Open are two inputs of the user's: the window draws between them.
        panel->findChild<QListView *>(QStringLiteral("listView"))->selectAll();
        const int framesBeforePress = behind.frames;
        waitUntil([&] { return behind.frames > framesBeforePress; });
        timer.restart();
        panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
        if (!waitUntil([&panelTask] { return panelTask.isReady(); })) {
            state.SkipWithError("the panel did not answer");
            return;
        }
        answered = std::max(answered, double(timer.nsecsElapsed()) / 1e6);
        chosen = int(QCoro::waitFor(std::move(panelTask)).value_or(QList<QUrl>()).size());
        longestFrame = std::max(longestFrame, behind.longestFrameMs);
        longestStall = std::max(longestStall, meter.largestGapMs());
        longestBusy = std::max(longestBusy, meter.largestBusyMs());
    }
    state.counters["chosen"] = chosen;
    state.counters["listed_ms"] = listed;
    state.counters["answered_ms"] = answered;
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["longest_busy_ms"] = longestBusy;
    state.counters["opening_frame_ms"] = openingFrame;
    state.counters["opening_busy_ms"] = openingBusy;
}
BENCHMARK(BM_SourcePanelOf1000Images)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return lumerant::bench::runBenchmarks<QApplication>(argc, argv);
}
