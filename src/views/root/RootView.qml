import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The whole content of the main window: the shell with the sidebar, the page shown, the provider
// menu in the status bar, and every window-wide dialog and sheet. Every rule lives in `Root`
// (RootViewModel); page objects come from `Pages` (RootPages), made with their page and dropped
// with it.
Item {
    id: root

    // The components other files load call Localizer themselves: the linter cannot follow `root`
    // into a component instantiated elsewhere.
    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "rootView"
    Component.onCompleted: Root.appeared()

    // A page object made for this host and the view that draws it. The view is named by its file
    // and loads once the object exists, when its page is first shown: the window's first page does
    // not wait for every other page's files. The page goes to the view's `viewInput` property,
    // `viewInputs` to the others.
    component PageHost: Item {
        id: pageHost

        required property string name
        required property string viewFile
        property string viewInput: "page"
        property var viewInputs: ({})
        readonly property QtObject page: Pages.make(name, pageHost)

        implicitWidth: viewLoader.implicitWidth
        implicitHeight: viewLoader.implicitHeight

        Loader {
            id: viewLoader
            anchors.fill: parent
            active: pageHost.page !== null
            Component.onCompleted: setSource(pageHost.viewFile,
                                             Object.assign({ [pageHost.viewInput]: pageHost.page }, pageHost.viewInputs))
        }
    }

    WindowShell {
        anchors.fill: parent
        title: root.t("app")
        statusText: Root.sidebarAccountSubtitle
        statusTone: Root.globalStatusTone
        verificationStatus: Root.verificationStatus
        sidebar: sidebar
        content: detail
        globalAccessory: providerMenu
    }

    // Shows where the keyboard's focus is, anywhere in the window.
    FocusRing {
        id: focusRing
    }

    // --- Sidebar -----------------------------------------------------------------------------------

    Component {
        id: sidebar

        ColumnLayout {
            objectName: "rootSidebar"
            spacing: 0

            Column {
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 5

                Text {
                    objectName: "brandMark"
                    text: "KOVRA"
                    font.family: Theme.fonts.body.family
                    font.pixelSize: 12
                    font.weight: Font.Black
                    font.letterSpacing: 2.4
                    color: Theme.colors.accentText
                }

                Text {
                    objectName: "brandName"
                    // Shrinks rather than clips when the sidebar is dragged narrow.
                    width: parent.width
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                    text: "IMAGE LUMERANT"
                    font.family: Theme.fonts.body.family
                    font.pixelSize: 21
                    font.weight: Font.Bold
                    color: Theme.colors.label
                }
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: pageList.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: pageList
                    width: parent.width
                    spacing: 2

                    SectionTitle {
                        text: Localizer.t("creationModes", Localizer.language)
                    }
                    PageRow { page: "promptOnly"; textKey: "workflow_promptOnly"; symbol: "text.badge.plus" }
                    PageRow { page: "faceSwap"; textKey: "workflow_faceSwap"; symbol: "face.smiling.inverse" }
                    PageRow { page: "productModel"; textKey: "workflow_productModel"; symbol: "person.crop.rectangle.stack" }
                    Item {
                        width: 1
                        height: 12
                    }
                    PageRow { page: "presets"; textKey: "presets"; symbol: "text.badge.checkmark" }
                    PageRow { page: "history"; textKey: "history"; symbol: "clock" }
                    PageRow { page: "settings"; textKey: "settings"; symbol: "gearshape.2" }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.colors.separator
                opacity: 0.45
            }

            AccountButton {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 10
                Layout.bottomMargin: 10
            }
        }
    }

    component SectionTitle: Text {
        leftPadding: 22
        topPadding: 4
        bottomPadding: 4
        width: parent ? parent.width : implicitWidth
        font.family: Theme.fonts.caption.family
        font.pixelSize: Theme.fonts.caption.pixelSize
        font.weight: Font.DemiBold
        color: Theme.colors.secondaryLabel
        elide: Text.ElideRight
    }

    component PageRow: AbstractButton {
        id: row

        required property string page
        required property string textKey
        required property string symbol
        readonly property bool selected: Root.sidebarSelection === page

        objectName: "sidebarRow_" + page
        x: 10
        width: parent ? parent.width - 20 : implicitWidth
        implicitHeight: 30
        // Tab reaches it; a click leaves the focus where it was.
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        Accessible.role: Accessible.ListItem
        Accessible.name: label.text
        Accessible.selected: selected
        onClicked: Root.page = page

        background: Rectangle {
            objectName: "sidebarRowBackground_" + row.page
            radius: 6
            color: row.selected ? DesignRules.withAlpha(Theme.colors.coral, Theme.dark ? 0.32 : 0.2)
                 : row.hovered ? Theme.colors.secondaryFill : "transparent"
        }

        contentItem: RowLayout {
            spacing: 8

            SymbolIcon {
                Layout.leftMargin: 10
                Layout.preferredWidth: 20
                name: row.symbol
                color: row.selected ? Theme.colors.coral : Theme.colors.label
                pixelSize: Theme.fonts.body.pixelSize
            }

            Text {
                id: label
                objectName: "sidebarRowText_" + row.page
                Layout.fillWidth: true
                text: Localizer.t(row.textKey, Localizer.language)
                font: Theme.fonts.body
                color: Theme.colors.label
                elide: Text.ElideRight
            }
        }
    }

    component AccountButton: AbstractButton {
        id: button

        objectName: "sidebarAccountButton"
        implicitHeight: 50
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        Accessible.name: Root.accountName
        Accessible.description: Root.sidebarAccountSubtitle
        onClicked: Root.showingAccount = true

        background: Rectangle {
            radius: 14
            color: DesignRules.withAlpha(Theme.colors.coral, button.hovered ? 0.11 : 0.07)
            border.width: 1
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.1)
        }

        contentItem: RowLayout {
            spacing: 10

            Item {
                Layout.leftMargin: 12
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30

                AppLogo {
                    objectName: "sidebarAccountLogo"
                    anchors.centerIn: parent
                    visible: !Root.isSignedIn || !avatarHost.page
                    size: 30
                }

                PageHost {
                    id: avatarHost
                    anchors.fill: parent
                    visible: Root.isSignedIn
                    name: "sidebarAvatar"
                    viewFile: "AccountAvatar.qml"
                    viewInput: "avatar"
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1

                Text {
                    objectName: "sidebarAccountName"
                    Layout.fillWidth: true
                    text: Root.accountName
                    textFormat: Text.PlainText
                    font.family: Theme.fonts.callout.family
                    font.pixelSize: Theme.fonts.callout.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    readonly property string elisionReason: "a person's name can be any length"
                }

                Text {
                    objectName: "sidebarAccountSubtitle"
                    Layout.fillWidth: true
                    text: Root.sidebarAccountSubtitle
                    textFormat: Text.PlainText
                    font: Theme.fonts.caption2
                    color: Theme.colors.secondaryLabel
                    // Two lines, so the whole hint shows in the sidebar's width.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
            }

            Item {
                Layout.rightMargin: 12
                Layout.preferredWidth: 18
                Layout.preferredHeight: 30

                VerificationBadge {
                    anchors.centerIn: parent
                    visible: Root.isSignedIn && Root.verificationStatus.length > 0
                    status: Root.verificationStatus.length > 0 ? Root.verificationStatus : "pending"
                    badgeStyle: "iconOnly"
                }

                SymbolIcon {
                    objectName: "sidebarAccountChevron"
                    anchors.centerIn: parent
                    visible: !Root.isSignedIn
                    name: "chevron.right"
                    color: Theme.colors.coral
                    pixelSize: Theme.fonts.caption.pixelSize
                }
            }
        }
    }

    // --- Pages -------------------------------------------------------------------------------------

    Component {
        id: detail

        Loader {
            objectName: "rootDetail"
            // The keys go to the page that comes, not with the one that went.
            onLoaded: focusRing.land(item)
            sourceComponent: {
                switch (Root.routedPage) {
                case "faceSwap":
                    return faceSwapPage;
                case "productModel":
                    return productModelPage;
                case "presets":
                    return presetsPage;
                case "history":
                    return historyPage;
                case "recharge":
                    return rechargePage;
                case "settings":
                    return settingsPage;
                default:
                    return promptOnlyPage;
                }
            }
        }
    }

    // Each workflow has its own component, so moving between two workflow pages builds a fresh
    // workspace over the same engine.
    Component {
        id: promptOnlyPage

        PageHost {
            objectName: "promptOnlyPage"
            name: "promptOnly"
            viewFile: "BatchView.qml"
            viewInput: "workspace"
            viewInputs: ({ activation: Root })
        }
    }

    Component {
        id: faceSwapPage

        PageHost {
            objectName: "faceSwapPage"
            name: "faceSwap"
            viewFile: "BatchView.qml"
            viewInput: "workspace"
            viewInputs: ({ activation: Root })
        }
    }

    Component {
        id: productModelPage

        PageHost {
            objectName: "productModelPage"
            name: "productModel"
            viewFile: "BatchView.qml"
            viewInput: "workspace"
            viewInputs: ({ activation: Root })
        }
    }

    Component {
        id: presetsPage

        PageHost {
            objectName: "presetsPage"
            name: "presets"
            viewFile: "PresetsView.qml"
        }
    }

    Component {
        id: historyPage

        PageHost {
            objectName: "historyPage"
            name: "history"
            viewFile: "HistoryView.qml"
        }
    }

    Component {
        id: rechargePage

        PageHost {
            id: host
            objectName: "rechargePage"
            name: "recharge"
            viewFile: "RechargeView.qml"

            Connections {
                target: host.page
                ignoreUnknownSignals: true

                function onShowAccountRequested() {
                    Root.showingAccount = true;
                }
            }
        }
    }

    Component {
        id: settingsPage

        PageHost {
            objectName: "settingsPage"
            name: "settings"
            viewFile: "SettingsView.qml"
        }
    }

    // --- Provider and model menu -------------------------------------------------------------------

    Component {
        id: providerMenu

        AbstractButton {
            id: providerButton

            objectName: "providerMenuButton"
            implicitWidth: 285 + 20
            implicitHeight: 34
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            onClicked: Root.isProviderMenuPresented = !Root.isProviderMenuPresented
            Accessible.name: DesignRules.menuButtonName(Localizer.t("imageProvider", Localizer.language), Root.providerName, Localizer.language)

            background: Rectangle {
                radius: height / 2
                color: DesignRules.withAlpha(Theme.colors.label, 0.045 / 0.85)
                border.width: 1
                border.color: DesignRules.withAlpha(Theme.colors.label, 0.08 / 0.85)
            }

            contentItem: RowLayout {
                spacing: 7

                ProviderBrandIcon {
                    Layout.leftMargin: 10
                    provider: Root.providerRawValue
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    Text {
                        objectName: "providerMenuProvider"
                        Layout.fillWidth: true
                        text: Root.providerName
                        font.family: Theme.fonts.caption.family
                        font.pixelSize: Theme.fonts.caption.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.colors.label
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.floor(Theme.fonts.caption.pixelSize * 0.8)
                    }

                    Text {
                        objectName: "providerMenuModel"
                        Layout.fillWidth: true
                        text: Root.modelName
                        font: Theme.fonts.caption2
                        color: Theme.colors.secondaryLabel
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.floor(Theme.fonts.caption2.pixelSize * 0.75)
                    }
                }

                SymbolIcon {
                    Layout.rightMargin: 10
                    name: "chevron.up.chevron.down"
                    color: Theme.colors.label
                    pixelSize: Theme.fonts.caption2.pixelSize
                }
            }

            HoverTip {
                text: Localizer.t("imageProvider", Localizer.language)
            }

            Popover {
                id: popover

                // Its rows are made the first time it opens, not with every page.
                property bool hasOpened
                // Where the focus was when it opened: it goes back there, so Tab carries on from the button.
                property Item focusBefore

                objectName: "providerPopover"
                wantedY: providerButton.height + 6
                wantedX: Math.min(0, providerButton.width - width)
                width: 320
                padding: 8
                focus: true
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                // Read as the choice it offers, and opened on the provider in force.
                AccessiblePopup.name: Localizer.t("imageProvider", Localizer.language)
                onAboutToShow: {
                    hasOpened = true;
                    focusBefore = providerButton.Window.activeFocusItem;
                }
                onOpened: providerKeys.focusChecked(providerRowList)
                onClosed: {
                    Root.isProviderMenuPresented = false;
                    if (focusBefore)
                        focusBefore.forceActiveFocus();
                }

                // The popup's own closing breaks a binding on `visible`; follow the flag instead.
                Connections {
                    target: Root

                    function onIsProviderMenuPresentedChanged() {
                        if (Root.isProviderMenuPresented)
                            popover.open();
                        else
                            popover.close();
                    }
                }

                background: Rectangle {
                    radius: 12
                    color: Theme.colors.controlBackground
                    border.width: 1
                    border.color: Theme.colors.separator
                }

                contentItem: Column {
                    id: providerRowList

                    spacing: 4
                    focus: true
                    Keys.onPressed: event => {
                        event.accepted = providerKeys.pressAmongButtons(event.key, event.modifiers, event.text, providerRowList);
                    }

                    MenuKeys {
                        id: providerKeys
                        onCloseRequested: popover.close()
                    }

                    Repeater {
                        model: popover.hasOpened ? Root.providerRows : []

                        delegate: Column {
                            id: providerEntry

                            required property var modelData

                            width: parent.width
                            spacing: 2

                            MenuRow {
                                objectName: "providerRow_" + providerEntry.modelData.raw
                                width: parent.width
                                height: 38
                                radius: 8
                                inset: 8
                                title: providerEntry.modelData.name
                                selected: providerEntry.modelData.selected
                                textFont: Theme.fonts.body
                                showsBrand: true
                                brand: providerEntry.modelData.raw
                                onClicked: Root.chooseProvider(providerEntry.modelData.raw)
                            }

                            Column {
                                visible: providerEntry.modelData.selected
                                width: parent.width
                                spacing: 2
                                bottomPadding: 4

                                Text {
                                    objectName: "providerModelHeading"
                                    leftPadding: 14
                                    topPadding: 3
                                    text: Localizer.t("imageModelChoice", Localizer.language)
                                    font.family: Theme.fonts.caption.family
                                    font.pixelSize: Theme.fonts.caption.pixelSize
                                    font.weight: Font.DemiBold
                                    color: Theme.colors.secondaryLabel
                                }

                                Repeater {
                                    model: providerEntry.modelData.models

                                    delegate: MenuRow {
                                        required property var modelData

                                        objectName: "modelRow_" + modelData.raw
                                        width: parent.width
                                        height: 28
                                        radius: 7
                                        inset: 14
                                        title: modelData.name
                                        selected: modelData.selected
                                        textFont: Theme.fonts.caption
                                        onClicked: Root.chooseModel(modelData.raw)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component MenuRow: AbstractButton {
        id: menuRow

        property string title
        property bool selected
        property real radius
        property real inset
        property font textFont
        property bool showsBrand
        property string brand

        // The menu's keys move the focus between its rows; Tab does not stop at each.
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        // To a screen reader a checkable item of the menu, checked while it is the one chosen.
        // The button reports its own `checked` over any set on Accessible, so that carries the state;
        // a press only chooses, so it does not keep the toggle a checkable button makes.
        checkable: true
        checked: selected
        onToggled: checked = Qt.binding(() => menuRow.selected)
        Accessible.role: Accessible.MenuItem
        Accessible.name: title

        background: Rectangle {
            radius: menuRow.radius
            color: menuRow.activeFocus ? DesignRules.withAlpha(Theme.colors.coral, 0.85)
                 : menuRow.selected ? DesignRules.withAlpha(Theme.colors.coral, 0.12)
                 : menuRow.hovered ? Theme.colors.secondaryFill : "transparent"
        }

        contentItem: RowLayout {
            spacing: 10

            ProviderBrandIcon {
                Layout.leftMargin: menuRow.inset
                visible: menuRow.showsBrand
                provider: menuRow.brand
            }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: menuRow.showsBrand ? 0 : menuRow.inset
                text: menuRow.title
                font: menuRow.textFont
                color: menuRow.activeFocus ? "white" : Theme.colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            SymbolIcon {
                Layout.rightMargin: menuRow.inset
                Layout.leftMargin: 12
                visible: menuRow.selected
                name: "checkmark"
                color: menuRow.activeFocus ? "white" : Theme.colors.label
                pixelSize: menuRow.textFont.pixelSize
            }
        }
    }

    // --- Dialogs, from the innermost to the outermost -------------------------------------------------
    // Those that come of themselves (a run's alert, what the launch found, an update) are unasked:
    // a click or key already on its way to the page reaches it.

    InWindowDialog {
        objectName: "engineAlertDialog"
        unasked: true
        presented: Root.alertPresented
        title: root.t("app")
        message: Root.alertMessage
        icon: "exclamationmark.circle.fill"
        primaryTitle: Root.alertPrimaryTitle
        secondaryTitle: Root.alertSecondaryTitle
        onPrimary: Root.acceptAlert()
        onSecondary: Root.confirmAlert()
    }

    InWindowDialog {
        objectName: "stagedAnswersDialog"
        unasked: true
        presented: Root.stagedAnswersPresented
        title: root.t("stagedAnswersTitle")
        message: Root.stagedAnswersMessage
        icon: "photo.on.rectangle"
        primaryTitle: Root.stagedAnswersPrimaryTitle
        secondaryTitle: Root.stagedAnswersSecondaryTitle
        onPrimary: Root.confirmStagedAnswers()
        onSecondary: Root.closeStagedAnswers()
    }

    InWindowDialog {
        objectName: "storageErrorDialog"
        unasked: true
        presented: Root.storageErrorPresented
        title: root.t("storageErrorTitle")
        message: Root.storageErrorMessage
        icon: "externaldrive.badge.exclamationmark"
        primaryTitle: root.t("confirm")
        onPrimary: Root.confirmStorageError()
    }

    InWindowDialog {
        objectName: "rootSignInErrorDialog"
        presented: Root.signInErrorPresented
        title: root.t("loginErrorTitle")
        message: Root.signInErrorMessage
        icon: "person.crop.circle.badge.exclamationmark"
        primaryTitle: root.t("confirm")
        onPrimary: Root.confirmSignInError()
    }

    InWindowDialog {
        objectName: "updateAvailableDialog"
        unasked: true
        presented: Root.showingAutomaticUpdate
        title: root.t("updateAvailable")
        message: Root.automaticUpdateMessage
        icon: "arrow.down.circle.fill"
        dialogStyle: "compact"
        primaryTitle: root.t("downloadUpdate")
        primaryIcon: "arrow.down.circle.fill"
        secondaryTitle: root.t("close")
        onPrimary: Root.acceptAutomaticUpdate()
        onSecondary: Root.closeAutomaticUpdate()
    }

    InWindowDialog {
        objectName: "updateDownloadFailedDialog"
        presented: Root.showingAutomaticUpdateDownloadError
        title: root.t("updateDownloadFailed")
        message: root.t("updateDownloadFailedMessage")
        icon: "arrow.down.circle.badge.exclamationmark"
        primaryTitle: root.t("confirm")
        onPrimary: Root.confirmDownloadError()
    }

    // --- Sheets --------------------------------------------------------------------------------------

    component Sheet: Popup {
        id: sheet

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        // Takes the keyboard when it opens: keys belong to the sheet, not the page behind it.
        focus: true
        padding: 0
        // Only the sheet's own actions close it, through the flag it is bound to.
        closePolicy: Popup.NoAutoClose
        background: null

        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.28)
        }

        // While a sheet is up, the window's commands and the page's keys wait. Presented before it
        // takes the focus, so the focus goes back to what opened it when it closes.
        onAboutToShow: DialogStack.present(sheet)
        onClosed: DialogStack.dismiss(sheet)
    }

    Sheet {
        objectName: "accountSheetPopup"
        visible: Root.showingAccount
        AccessiblePopup.name: (accountContent.item?.page as AccountSheetModel)?.title ?? ""

        contentItem: Loader {
            id: accountContent
            active: Root.showingAccount

            sourceComponent: PageHost {
                id: sheetHost
                name: "accountSheet"
                viewFile: "AccountSheet.qml"
                viewInput: "sheet"

                Connections {
                    target: sheetHost.page
                    ignoreUnknownSignals: true

                    function onDismissRequested() {
                        Root.showingAccount = false;
                    }
                }
            }
        }
    }

    Sheet {
        objectName: "failureSheet"
        visible: Root.failurePresented
        AccessiblePopup.name: Root.failureTitle

        contentItem: Loader {
            active: Root.failurePresented

            source: "GenerationFailureWindow.qml"
        }
    }
}
