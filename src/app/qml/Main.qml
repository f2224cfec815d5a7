import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.App

ApplicationWindow {
    id: window

    // False while the window shows its first frame: the launcher maps the window with its
    // background first and builds the menu bar, the pages and the confirmation right after it.
    property bool showsContent: true

    objectName: "mainWindow"
    minimumWidth: 980
    minimumHeight: 680
    visible: true
    title: Shell.title
    color: Theme.colors.windowBackground
    // Every stock control (text fields, scroll bars, tool tips) takes the theme's colours, so none
    // is left drawn in the light defaults under the dark appearance.
    palette.window: Theme.colors.windowBackground
    palette.windowText: Theme.colors.label
    palette.base: Theme.colors.textBackground
    palette.alternateBase: Theme.colors.controlBackground
    palette.text: Theme.colors.label
    palette.button: Theme.colors.controlBackground
    palette.buttonText: Theme.colors.label
    palette.brightText: Theme.colors.white
    palette.highlight: Theme.colors.coral
    palette.highlightedText: Theme.colors.white
    palette.placeholderText: Theme.colors.secondaryLabel
    palette.light: Theme.colors.controlBackground
    palette.midlight: Theme.colors.controlBackground
    palette.mid: DesignRules.withAlpha(Theme.colors.label, 0.35)
    palette.dark: DesignRules.withAlpha(Theme.colors.label, 0.55)
    palette.shadow: Theme.colors.shadow
    palette.toolTipBase: Theme.colors.controlBackground
    palette.toolTipText: Theme.colors.label

    onClosing: close => {
        if (!QuitController.mayClose) {
            close.accepted = false;
            popups.putAway();
            QuitController.requestQuit();
        }
    }

    // Built with the pages, right after the first frame.
    menuBar: Loader {
        active: window.showsContent

        sourceComponent: MenuBar {
            objectName: "menuBar"
            palette.button: Theme.colors.sidebarBackground
            palette.buttonText: Theme.colors.label
            palette.window: Theme.colors.controlBackground
            palette.windowText: Theme.colors.label
            palette.base: Theme.colors.controlBackground
            palette.text: Theme.colors.label
            palette.mid: Theme.colors.separator

            background: Rectangle {
                implicitHeight: 26
                color: Theme.colors.sidebarBackground

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.colors.separator
                }
            }

            CommandMenu {
                id: commandMenu
            }
        }
    }

    // The shortcuts work whether or not the menu is open, but not while a confirmation, dialog or
    // sheet is up: its keys are its own, and the page behind it must not change under it. Nor
    // while a file panel is open over the window: nothing may switch, open or quit behind it.
    WindowBlocking {
        id: blocking
    }

    // Every window-wide action puts the window's menus, popovers and tooltips away first, as a page
    // change does: none stays drawn beside the page, dialog or panel the action brings.
    WindowPopups {
        id: popups
    }

    Instantiator {
        model: Commands.entries

        delegate: Shortcut {
            required property var modelData

            enabled: !modelData.divider && DialogStack.top === null && !blocking.blocked
            sequence: modelData.shortcut
            context: Qt.ApplicationShortcut
            onActivated: {
                popups.putAway();
                Commands.trigger(modelData.index);
            }
        }
    }

    Shortcut {
        enabled: !blocking.blocked
        sequence: Commands.quitShortcut
        context: Qt.ApplicationShortcut
        onActivated: {
            popups.putAway();
            QuitController.requestQuit();
        }
    }

    Loader {
        objectName: "rootViewLoader"
        anchors.fill: parent
        active: window.showsContent

        source: "WindowContent.qml"
    }

    Loader {
        active: window.showsContent

        sourceComponent: QuitConfirmation {
            objectName: "quitConfirmation"
        }
    }
}
