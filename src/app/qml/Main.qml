import QtQuick
import QtQuick.Controls
import Lumerant

ApplicationWindow {
    id: window
    width: 1180
    height: 763
    minimumWidth: 980
    minimumHeight: 680
    visible: true
    title: Localizer.t("app", Localizer.language)
}
