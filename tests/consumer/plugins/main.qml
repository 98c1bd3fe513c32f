import QtQuick
import Vesket

Window {
    id: window
    width: 360
    height: 120
    visible: true
    property string activated: ""

    VesketText {
        objectName: "label"
        anchors.fill: parent
        anchors.margins: 8
        wrapMode: VesketText.WordWrap
        text: 'Vesket in <B>QML</B>, with <A href="app:settings">a link</A>.'
        onLinkActivated: (link) => window.activated = link
    }
}
