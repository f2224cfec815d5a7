import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// The one-line toolbar of a creation screen. It never wraps or scrolls: of its three layouts
// ("regular", "condensed", "iconOnlyIdentity") it shows the first whose width fits, and the
// densest at its full width when none does.
Item {
    id: root

    property string title
    property string help
    property string systemImage
    property Component leadingActions
    property Component inputSlot
    property Component restoreSlot
    property Component modeSlot
    property ToolbarSetting count
    property ToolbarSetting ratio
    property ToolbarSetting concurrency

    // Items of the row whose width does not depend on the density; hidden slots take no place.
    readonly property var fixedItems: [leading, input, restore, divider, mode]
        .filter(item => item.implicitWidth > 0).map(item => item.implicitWidth)
    readonly property var settingControls: [countControl, ratioControl, concurrencyControl]
        .filter(control => control.setting !== null)
    readonly property var fit: DesignRules.toolbarFit(fixedItems, settingControls.map(control => ({
        "regular": control.setting.regularWidth,
        "condensed": control.setting.condensedWidth,
        "content": control.contentWidth
    })), width - 20)
    readonly property string density: fit.density

    function settingWidth(control: ToolbarControl): real {
        const index = settingControls.indexOf(control);
        return index >= 0 ? fit.settingWidths[index] : 0;
    }

    objectName: "creationToolbar"
    implicitHeight: 48
    height: 48

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: Theme.dark ? Qt.rgba(0.1, 0.1, 0.1, 0.45) : Qt.rgba(1, 1, 1, 0.5)
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.08 / 0.85)
    }

    Row {
        objectName: "creationToolbarRow"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: DesignRules.toolbarRowSpacing(root.density)

        Item {
            objectName: "toolbarIdentity"
            width: DesignRules.toolbarIdentityWidth(root.density)
            height: 32
            Accessible.name: root.title
            Accessible.description: root.help

            Rectangle {
                id: tile
                width: 32
                height: 32
                radius: 10
                color: DesignRules.withAlpha(Theme.colors.coral, 0.11)
                border.width: 1
                border.color: DesignRules.withAlpha(Theme.colors.coral, 0.16)

                SymbolIcon {
                    anchors.centerIn: parent
                    name: root.systemImage
                    color: Theme.colors.coral
                    pixelSize: 14
                }
            }

            Text {
                objectName: "toolbarTitle"
                visible: root.density !== "iconOnlyIdentity"
                anchors.left: tile.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: DesignRules.unbrokenWords(root.title)
                font.family: Theme.fonts.headline.family
                font.pixelSize: Theme.fonts.headline.pixelSize
                font.weight: Font.Bold
                color: Theme.colors.label
                // A denser row narrows the identity slot so that the settings show their values
                // whole: a title too long for it takes a second line at its own size, which the
                // toolbar's height holds, rather than a smaller font or a cut.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                lineHeight: 0.92
                elide: Text.ElideRight
            }
        }

        Rectangle {
            width: 1
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.colors.separator
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: DesignRules.toolbarItemSpacing(root.density)

            Loader {
                id: leading
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.leadingActions
                visible: item !== null && (item as Item).implicitWidth > 0
            }
            Loader {
                id: input
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.inputSlot
                visible: item !== null && (item as Item).implicitWidth > 0
            }
            Loader {
                id: restore
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.restoreSlot
                visible: item !== null && (item as Item).implicitWidth > 0
            }
            ToolbarDivider {
                id: divider
                anchors.verticalCenter: parent.verticalCenter
            }
            Loader {
                id: mode
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.modeSlot
                visible: item !== null && (item as Item).implicitWidth > 0
            }
            ToolbarControl {
                id: countControl
                objectName: "toolbarCount"
                anchors.verticalCenter: parent.verticalCenter
                width: root.settingWidth(countControl)
                visible: root.count !== null
                density: root.density
                setting: root.count
            }
            ToolbarControl {
                id: ratioControl
                objectName: "toolbarRatio"
                anchors.verticalCenter: parent.verticalCenter
                width: root.settingWidth(ratioControl)
                visible: root.ratio !== null
                density: root.density
                setting: root.ratio
            }
            ToolbarControl {
                id: concurrencyControl
                objectName: "toolbarConcurrency"
                anchors.verticalCenter: parent.verticalCenter
                width: root.settingWidth(concurrencyControl)
                visible: root.concurrency !== null
                density: root.density
                setting: root.concurrency
            }
        }
    }
}
