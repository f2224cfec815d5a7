import QtQuick
import Lumerant.Design

// The application's icon as a rounded tile of any size.
RoundedImage {
    property real size: 40

    objectName: "appLogo"
    implicitWidth: size
    implicitHeight: size
    radius: 0.22 * size
    source: "qrc:/lumerant/icons/lumerant.svg"
}
