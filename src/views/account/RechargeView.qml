import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The credits page: the signed-in account and its balance, the usage rule, the three packs and the
// state of the purchase flow. Every text and state comes from the RechargePage given as `page`.
Item {
    id: root

    required property RechargePage page

    objectName: "rechargeView"
    Component.onCompleted: page.setShown(true)
    Component.onDestruction: page.setShown(false)

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        SingleColumnPage {
            width: root.width
            topInset: 14
            // A file of its own: the page layout loads it from a component, which sees no id here.
            content: RechargeContent {
                page: root.page
            }
        }
    }
}
