import QtQuick
import Lumerant.Design
import Lumerant.Views

// The settings page: overview sidebar, five section cards and the page's dialogs. Every rule lives
// in `page` (SettingsPage); these files only lay it out. The sidebar and the cards are files of
// their own because the page layout loads them from components, which see no id of this file.
Item {
    id: root

    required property SettingsPage page

    objectName: "settingsView"
    Component.onCompleted: page.appeared()
    Component.onDestruction: if (page) page.disappeared()

    TwoColumnPage {
        anchors.fill: parent
        verticalSpacing: 12
        columnSpacing: 18
        topInset: 14

        header: PageHeader {
            title: Localizer.t("settings", Localizer.language)
            subtitle: Localizer.t("settingsDescription", Localizer.language)
            icon: "gearshape.2"
        }

        sidebar: SettingsOverview {
            page: root.page
        }

        detail: SettingsCards {
            page: root.page
        }
    }

    SettingsDialogLayer {
        anchors.fill: parent
        page: root.page
    }
}
