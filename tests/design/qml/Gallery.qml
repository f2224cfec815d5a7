import QtQuick
import QtQuick.Controls
import Lumerant.Design

// Every design-system component in its states, for the screenshot test.
Rectangle {
    id: gallery

    width: 1400
    height: 1080
    color: Theme.colors.windowBackground

    Backdrop {
        anchors.fill: parent
        dark: Theme.dark
        windowColor: Theme.colors.windowBackground
    }

    Column {
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 14

        CreationToolbar {
            objectName: "galleryToolbar"
            width: parent.width
            title: Localizer.t("workflow_productModel", Localizer.language)
            systemImage: "tshirt.fill"
            leadingActions: Component {
                Row {
                    spacing: 6
                    ToolbarIconButton { systemImage: "folder.badge.plus"; title: "Folder" }
                    ToolbarIconButton { systemImage: "photo.badge.plus"; title: "Photos"; isHighlighted: true }
                    ToolbarIconButton { systemImage: "trash"; title: "Clear"; isDisabled: true }
                }
            }
            inputSlot: Component {
                ToolbarOptionalSlot { policy: "placeholder"; placeholderWidth: 40 }
            }
            restoreSlot: Component {
                ToolbarOptionalSlot {
                    policy: "active"
                    placeholderWidth: 34
                    ToolbarMenuButton { systemImage: "clock.arrow.circlepath"; title: "Restore"; value: "" }
                }
            }
            modeSlot: Component {
                ToolbarOptionalSlot {
                    policy: "active"
                    placeholderWidth: 120
                    CenteredMenuButton {
                        width: 120
                        selection: "studio"
                        options: [{"value": "studio", "title": Localizer.t("studio", Localizer.language)},
                                  {"value": "model", "title": Localizer.t("model", Localizer.language)}]
                    }
                }
            }
            count: ToolbarSetting {
                systemImage: "photo.stack"
                title: "Images"
                regularWidth: 110
                condensedWidth: 84
                control: Component { CenteredMenuButton { implicitWidth: 76; selection: "2"; options: [{"value": "2", "title": "2"}] } }
            }
            ratio: ToolbarSetting {
                systemImage: "rectangle.split.2x1"
                title: Localizer.t("ratio", Localizer.language)
                regularWidth: 220
                condensedWidth: 190
                control: Component { AspectRatioMenuButton { implicitWidth: 186; selection: "sixteenNine" } }
            }
            concurrency: ToolbarSetting {
                systemImage: "square.stack.3d.up"
                title: "Workers"
                regularWidth: 100
                condensedWidth: 76
                control: Component { CenteredMenuButton { implicitWidth: 70; selection: "3"; options: [{"value": "3", "title": "3"}] } }
            }
        }

        Row {
            spacing: 16

            PageHeader {
                width: 420
                title: Localizer.t("history", Localizer.language)
                subtitle: Localizer.t("quitConfirmationMessage", Localizer.language)
                icon: "clock.arrow.circlepath"
                trailing: "12 / 340"
            }

            Column {
                spacing: 8
                width: 260

                SearchField {
                    width: parent.width
                    placeholder: Localizer.t("history", Localizer.language)
                    clearLabel: Localizer.t("close", Localizer.language)
                    text: "studio"
                }
                SelectionRow { width: parent.width; title: Localizer.t("settings", Localizer.language); icon: "gearshape.2"; isSelected: true }
                SelectionRow { width: parent.width; title: Localizer.t("presets", Localizer.language); icon: "text.badge.plus" }
            }

            Column {
                spacing: 10
                PrimaryButton { text: Localizer.t("save", Localizer.language) }
                PrimaryButton { text: Localizer.t("save", Localizer.language); enabled: false }
                Row {
                    spacing: 8
                    VerificationBadge { status: "standard"; badgeStyle: "labeled" }
                    VerificationBadge { status: "employee"; badgeStyle: "labeled" }
                    VerificationBadge { status: "pending" }
                }
                AppLogo { size: 40 }
            }

            PanelCard {
                width: 260
                height: 150
                cornerRadius: 22
                shadowRadius: 12
                padding: 16

                Column {
                    spacing: 6
                    Text { text: Localizer.t("settings", Localizer.language); font: Theme.fonts.headline; color: Theme.colors.label }
                    AsyncThumb { width: 60; height: 60; source: "file:///no/such/image.png" }
                }
            }
        }

        Row {
            spacing: 16
            height: 330

            ImagePreviewPane {
                width: 320
                height: 330
                title: Localizer.t("history", Localizer.language)
                emptyText: Localizer.t("imageLoadFailed", Localizer.language)
                icon: "photo"
                actions: Component {
                    Row {
                        spacing: 6
                        ToolbarIconButton { systemImage: "arrow.up.right.square"; title: "Open" }
                        ToolbarIconButton { systemImage: "folder"; title: "Reveal" }
                    }
                }
            }

            Rectangle {
                width: 320
                height: 330
                radius: 14
                color: DesignRules.withAlpha(Theme.colors.label, 0.04)

                ReferencePreview {
                    anchors.fill: parent
                    source: "file:///no/such/image.png"
                }
            }

            Item {
                width: 600
                height: 330

                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: DesignRules.withAlpha(Theme.colors.label, 0.04)
                    SearchEmptyState {
                        anchors.fill: parent
                        message: Localizer.t("imageLoadFailed", Localizer.language)
                    }
                }

                InWindowDialog {
                    presented: true
                    dialogStyle: "compact"
                    title: Localizer.t("quitConfirmationTitle", Localizer.language)
                    message: Localizer.t("quitConfirmationMessage", Localizer.language)
                    icon: "trash.fill"
                    primaryTitle: Localizer.t("delete", Localizer.language)
                    primaryIcon: "trash"
                    primaryIsDestructive: true
                    secondaryTitle: Localizer.t("cancel", Localizer.language)
                }
            }
        }

        Item {
            width: parent.width
            height: 360

            CreationWorkspace {
                anchors.fill: parent
                header: Component { Rectangle { height: 30; radius: 8; color: DesignRules.withAlpha(Theme.colors.coral, 0.1) } }
                preview: Component {
                    Rectangle {
                        property real grantedHeight
                        width: 300
                        height: grantedHeight / 3
                        radius: 12
                        color: DesignRules.withAlpha(Theme.colors.label, 0.06)
                    }
                }
                editor: Component { Text { text: "Prompt"; font: Theme.fonts.headline; color: Theme.colors.label } }
                context: Component { Text { text: "Context"; font: Theme.fonts.headline; color: Theme.colors.label } }
                options: Component { Text { text: "Options"; font: Theme.fonts.headline; color: Theme.colors.label } }
                queue: Component {
                    CardSurface {
                        cornerRadius: 16
                        shadowRadius: 10
                        Text { x: 12; y: 12; text: "Queue"; font: Theme.fonts.headline; color: Theme.colors.label }
                    }
                }
            }
        }
    }
}
