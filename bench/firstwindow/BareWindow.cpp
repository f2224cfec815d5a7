#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

// The baseline of the first-window benchmark: the smallest Qt Quick Controls window, a label in
// an application window of the app's size, started the way the app starts
// (a widgets application object).
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1200
    height: 800
    visible: true
    title: "Bare window"
    Label { anchors.centerIn: parent; text: "Bare window" }
}
)");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    // Told as the app tells its first page drawn, so the two compare.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::fputs("first frame drawn\n", stderr);
        std::fflush(stderr);
    }, Qt::SingleShotConnection);
    return QApplication::exec();
}
