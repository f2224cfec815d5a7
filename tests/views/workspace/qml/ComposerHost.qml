import QtQuick
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The composer's parts side by side as the workspace places them, for view tests and screenshots.
Rectangle {
    id: host

    required property PromptComposerModel composer
    required property WorkspaceViewState viewState
    property bool dialogPresented: false

    color: Theme.colors.windowBackground

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        ColumnLayout {
            Layout.preferredWidth: 250
            Layout.fillHeight: true
            spacing: 12

            CreationConcurrencyMenuControl {
                composer: host.composer
            }

            PromptModePanel {
                Layout.fillWidth: true
                Layout.preferredHeight: 230
                composer: host.composer
            }

            ReferenceThumbnailStrip {
                Layout.fillWidth: true
                visible: host.composer.referenceImages.length > 0
                composer: host.composer
            }

            CompactEmpty {
                visible: host.composer.referenceImages.length === 0
                Layout.alignment: Qt.AlignHCenter
                title: Localizer.t("referenceDrop", Localizer.language)
                icon: "photo.badge.plus"
            }
        }

        PromptOptionsPanel {
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            composer: host.composer
        }

        PromptControls {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            composer: host.composer
            viewState: host.viewState
        }
    }

    InWindowDialog {
        presented: host.dialogPresented
        title: "Dialog"
        message: ""
        primaryTitle: "OK"
        onPrimary: host.dialogPresented = false
    }
}
