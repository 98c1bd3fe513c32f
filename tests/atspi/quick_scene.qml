import QtQuick
import Vesket

Window {
    title: "Vesket QML"
    width: 400
    height: 120
    visible: true

    VesketText {
        x: 10
        y: 10
        width: 380
        wrapMode: VesketText.WordWrap
        font.pixelSize: 16
        text: 'Read <A href="app:one">the first</A> and <A href="app:two">the second</A>.'
        onLinkActivated: (link) => text = "Pressed " + link
    }
}
