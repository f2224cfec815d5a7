pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// One row of reference thumbnails: a click chooses the reference the large preview shows, the
// badge removes one (not during a run). A file that cannot be shown keeps its failure state and
// stays clickable and removable.
Rectangle {
    id: root

    required property PromptComposerModel composer

    objectName: "referenceThumbnailStrip"
    implicitHeight: 54
    radius: 10
    color: DesignRules.withAlpha(Theme.colors.controlBackground, 0.55)

    Flickable {
        anchors.fill: parent
        anchors.margins: 7
        contentWidth: thumbs.width
        contentHeight: height
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds

        Row {
            id: thumbs
            height: parent.height
            spacing: 6

            Repeater {
                model: root.composer.referenceImages

                delegate: Item {
                    id: item

                    required property url modelData
                    required property int index
                    readonly property string spokenName: Localizer.named("referenceNumbered", String(index + 1),
                                                                         Localizer.language)

                    objectName: "referenceThumb" + index
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter

                    AsyncThumb {
                        anchors.fill: parent
                        source: item.modelData
                        contentMode: "fill"
                    }

                    Rectangle {
                        objectName: "referenceRing" + item.index
                        anchors.fill: parent
                        radius: 7
                        color: "transparent"
                        border.width: 3
                        border.color: item.modelData === root.composer.selectedReference ? Theme.colors.accent
                                                                                         : "transparent"
                    }

                    PressArea {
                        objectName: "referenceThumbArea" + item.index
                        Accessible.name: item.spokenName
                        onClicked: root.composer.selectReference(item.modelData)
                    }

                    AbstractButton {
                        id: remove
                        objectName: "referenceRemove" + item.index
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 1
                        width: 14
                        height: 14
                        enabled: root.composer.removeReferenceEnabled
                        // Each badge names the reference it removes; the tip beside it needs no number.
                        Accessible.name: Localizer.namedPhrase("removeNamed", item.spokenName, Localizer.language)
                        onClicked: root.composer.removeReference(item.modelData)

                        contentItem: Rectangle {
                            radius: width / 2
                            color: Qt.rgba(0, 0, 0, 0.7)
                            opacity: remove.enabled ? 1 : 0.45

                            SymbolIcon {
                                anchors.centerIn: parent
                                name: "xmark"
                                color: "white"
                                pixelSize: 9
                            }
                        }

                        ToolTip.visible: hovered
                        ToolTip.text: Localizer.t("removeReference", Localizer.language)
                    }
                }
            }
        }
    }
}
