import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design

// The frame of the main window: a sidebar column and a detail column with the status bar above
// the current page. Slots take components: `sidebar`, `content` and `globalAccessory`.
SplitView {
    id: root

    property string title
    property string statusText
    property string statusTone: "neutral"
    property string verificationStatus
    property Component sidebar
    property Component content
    property Component globalAccessory

    objectName: "windowShell"
    orientation: Qt.Horizontal
    palette.highlight: Theme.colors.coral

    handle: Rectangle {
        implicitWidth: 1
        color: Theme.colors.separator
    }

    Rectangle {
        objectName: "shellSidebar"
        SplitView.minimumWidth: 210
        SplitView.preferredWidth: 240
        SplitView.maximumWidth: 300
        color: Theme.colors.sidebarBackground

        Loader {
            anchors.fill: parent
            sourceComponent: root.sidebar
        }
    }

    Item {
        objectName: "shellDetail"
        SplitView.fillWidth: true

        Backdrop {
            anchors.fill: parent
            dark: Theme.dark
            windowColor: Theme.colors.windowBackground
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            GlobalStatusBar {
                Layout.fillWidth: true
                title: root.title
                statusText: root.statusText
                statusTone: root.statusTone
                verificationStatus: root.verificationStatus
                accessory: root.globalAccessory
            }

            Item {
                objectName: "shellContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                Backdrop {
                    anchors.fill: parent
                    dark: Theme.dark
                    windowColor: Theme.colors.windowBackground
                }

                Loader {
                    anchors.fill: parent
                    sourceComponent: root.content
                }
            }
        }
    }
}
