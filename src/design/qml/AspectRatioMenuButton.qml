import QtQuick
import Lumerant.Design

// The aspect-ratio choice in three titled groups; `original` is shown when selected but never
// offered.
CenteredMenuButton {
    objectName: "aspectRatioMenuButton"
    accessibilityLabel: Localizer.t("ratio", Localizer.language)
    menuRows: DesignRules.aspectRatioMenu(selection, Localizer.language)
    selectedTitle: DesignRules.aspectRatioTitle(selection, Localizer.language)
}
