#include <QApplication>
#include <QQmlApplicationEngine>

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
    if (engine.rootObjects().isEmpty())
        return 1;
    return QApplication::exec();
}
