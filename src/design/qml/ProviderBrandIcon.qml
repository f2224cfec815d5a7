import QtQuick

// The 20 × 20 place of a provider's mark in the provider menu; the same transparent square for
// every provider.
Item {
    property string provider

    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true
}
