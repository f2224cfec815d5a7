import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// A titled square preview of one image file that scales with its space, or an empty state when
// there is no file. `actions` float in a pill over the bottom of the square, or stand under a
// picture too small to carry them.
Item {
    id: root

    property string title
    property url source
    property string emptyText
    property string icon
    // Empty: the empty state shows `icon`.
    property string emptyIcon
    property Component actions

    readonly property bool hasSource: source.toString().length > 0
    // Lower where the viewer holding the pane gave way to the editor below it.
    property real minimumAreaHeight: 210
    readonly property real actionsHeight: actions !== null ? actionsPill.height : 0
    readonly property var placement: DesignRules.previewSquare(area.width, area.height, minimumAreaHeight,
                                                             hasSource ? actionsHeight : 0)
    readonly property real side: placement.side
    readonly property bool actionsBelow: placement.actionsBelow
    readonly property real areaFloor: DesignRules.previewAreaFloor(minimumAreaHeight, actionsHeight)
    readonly property var empty: DesignRules.emptyStateMetrics(side)
    readonly property var emptyFrame: DesignRules.emptyStateFrame(side, area.width, area.height,
                                                                  actionsHeight,
                                                                  textInSquare.height)

    component EmptyText: WrappingText {
        font.family: Theme.fonts.body.family
        font.weight: Font.Medium
        color: Theme.colors.secondaryLabel
        horizontalAlignment: Text.AlignHCenter
    }

    objectName: "imagePreviewPane"
    // The title over the smallest preview area, so that a viewer can make room for both.
    implicitHeight: header.implicitHeight + 6 + areaFloor

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Row {
            id: header
            Layout.fillWidth: true
            spacing: 6

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                color: Theme.colors.label
                pixelSize: Theme.fonts.headline.pixelSize
            }

            Text {
                objectName: "imagePreviewPaneTitle"
                width: parent.width - 30
                text: root.title
                font: Theme.fonts.headline
                color: Theme.colors.label
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.fonts.headline.pixelSize * 0.78)
            }
        }

        Item {
            id: area
            objectName: "imagePreviewPaneArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: root.areaFloor

            // The empty text wrapped in the square, measured to choose the empty state's frame.
            EmptyText {
                id: textInSquare
                visible: false
                maximumWidth: root.empty.squareTextWidth
                text: emptyText.text
                font.pixelSize: emptyText.font.pixelSize
            }

            Item {
                id: square
                objectName: "imagePreviewPaneSquare"
                anchors.horizontalCenter: parent.horizontalCenter
                // Centred with the actions under it where they stand there.
                y: Math.round((parent.height - height - (root.actionsBelow ? root.placement.gap + actionsPill.height : 0)) / 2)
                width: root.hasSource ? root.side : root.emptyFrame.width
                height: root.hasSource ? root.side : root.emptyFrame.height

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: root.hasSource ? Theme.colors.windowBackground
                                          : DesignRules.withAlpha(Theme.colors.windowBackground, 0.78)
                }

                ReferencePreview {
                    anchors.fill: parent
                    visible: root.hasSource
                    source: root.source
                    fillsFrame: false
                }

                // Centred in the room above the actions.
                Column {
                    objectName: "imagePreviewPaneEmpty"
                    visible: !root.hasSource
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max((root.emptyFrame.roomHeight - height) / 2, 0)
                    spacing: root.empty.symbolGap

                    SymbolIcon {
                        objectName: "imagePreviewPaneEmptySymbol"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: DesignRules.emptyStateShowsSymbol(root.emptyFrame.roomHeight, root.empty.symbolSize, emptyText.height)
                        name: root.emptyIcon.length > 0 ? root.emptyIcon : root.icon
                        color: Theme.colors.tertiaryLabel
                        pixelSize: root.empty.symbolSize / 1.25
                    }

                    EmptyText {
                        id: emptyText
                        objectName: "imagePreviewPaneEmptyText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: DesignRules.unbrokenWords(root.emptyText)
                        font.pixelSize: root.empty.textSize
                        maximumWidth: root.emptyFrame.textWidth
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "transparent"
                    border.width: 1
                    border.color: DesignRules.withAlpha(Theme.colors.label, 0.09 / 0.85)
                }
            }

            Rectangle {
                id: actionsPill
                objectName: "imagePreviewPaneActions"
                visible: root.actions !== null
                anchors.horizontalCenter: square.horizontalCenter
                y: root.actionsBelow ? square.y + square.height + root.placement.gap : square.y + square.height - 8 - height
                width: actionsLoader.implicitWidth + 14
                height: actionsLoader.implicitHeight + 14
                radius: height / 2
                color: Theme.dark ? Qt.rgba(0.12, 0.12, 0.12, 0.7) : Qt.rgba(1, 1, 1, 0.7)
                border.width: 1
                border.color: DesignRules.withAlpha(Theme.colors.label, 0.12 / 0.85)

                Loader {
                    id: actionsLoader
                    anchors.centerIn: parent
                    sourceComponent: root.actions
                }
            }
        }
    }
}
