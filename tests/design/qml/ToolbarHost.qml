import QtQuick
import Lumerant.Design

// A creation toolbar with fixed-width content, for the density tests.
Item {
    property alias toolbar: bar
    property string inputPolicy: "placeholder"

    CreationToolbar {
        id: bar
        objectName: "toolbar"
        width: parent.width
        title: Localizer.t("workflow_productModel", Localizer.language)
        help: "help"
        systemImage: "tshirt.fill"
        leadingActions: Component {
            Row {
                spacing: 6
                ToolbarIconButton { objectName: "addFolder"; systemImage: "folder.badge.plus"; title: "Folder" }
                ToolbarIconButton { systemImage: "trash"; title: "Clear"; isDisabled: true }
            }
        }
        inputSlot: Component {
            ToolbarOptionalSlot { objectName: "inputSlot"; policy: inputPolicy; placeholderWidth: 40 }
        }
        modeSlot: Component {
            ToolbarOptionalSlot {
                policy: "active"
                placeholderWidth: 120
                CenteredMenuButton { width: 120; selection: "studio"; options: [{"value": "studio", "title": Localizer.t("studio", Localizer.language)}] }
            }
        }
        count: ToolbarSetting {
            systemImage: "photo.stack"; title: "Images"; regularWidth: 140; condensedWidth: 112
            control: Component { CenteredMenuButton { implicitWidth: 70; selection: "2"; options: [{"value": "2", "title": "2"}] } }
        }
        ratio: ToolbarSetting {
            systemImage: "rectangle.split.2x1"; title: Localizer.t("ratio", Localizer.language); regularWidth: 220; condensedWidth: 190
            control: Component { AspectRatioMenuButton { implicitWidth: 180; selection: "sixteenNine" } }
        }
        concurrency: ToolbarSetting {
            systemImage: "square.stack.3d.up"; title: "Workers"; regularWidth: 100; condensedWidth: 76
            control: Component { CenteredMenuButton { implicitWidth: 60; selection: "3"; options: [{"value": "3", "title": "3"}] } }
        }
    }
}
