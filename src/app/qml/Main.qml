import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1180
    height: 763
    minimumWidth: 980
    minimumHeight: 680
    visible: true
    title: "Lumerant"
}
