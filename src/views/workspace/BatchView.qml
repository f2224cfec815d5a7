import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The creation workspace of one workflow page. Layout only: every rule is a property or an
// operation of `workspace` (WorkspaceViewModel); `workspace.engine` is the workflow's engine.
Item {
    id: root

    required property WorkspaceViewModel workspace
    // Announces `activated()` when the application becomes active again; the files the queue and
    // the preview show may have changed meanwhile.
    property QtObject activation: null
    readonly property BatchViewModel vm: workspace.engine
    // The composer's page object; null until it is made, so the slots that show it wait for it.
    readonly property PromptComposerModel composer: composerSource.model

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "batchView"

    Connections {
        target: root.activation
        function onActivated() { root.workspace.activate() }
    }

    WorkspaceComposer {
        id: composerSource
        workspace: root.workspace
        localizer: Localizer
        library: Library
    }

    CreationWorkspace {
        id: workspaceFrame
        anchors.fill: parent
        contentWidth: Math.min(Math.max(root.width - 36, 1), 1280)
        header: toolbarComponent
        preview: root.workspace.previewPanel === WorkspaceViewModel.PromptResultViewer ? promptResultViewer : sourceComparisonViewer
        editor: root.composer ? controls : null
        context: !root.composer ? null
               : root.workspace.contextPanel === WorkspaceViewModel.PromptModePanel ? promptModePanel
               : root.workspace.contextPanel === WorkspaceViewModel.ProductFreeContextPanel ? productFreeContextPanel
               : sourceReferencePanel
        options: !root.composer ? null
               : root.workspace.optionsPanel === WorkspaceViewModel.PromptOptionsPanel ? promptOptionsPanel : sourceSettingsPanel
        queue: queuePanel
    }

    InWindowDialog {
        objectName: "consentDialog"
        anchors.fill: parent
        presented: root.vm.showAIDataDisclosure
        title: root.t("aiDataDisclosureTitle")
        message: root.t("aiDataDisclosureMessage")
        icon: "lock.shield.fill"
        dialogStyle: "wideCompact"
        primaryTitle: root.t("aiDataConsentAccept")
        primaryIcon: "checkmark"
        secondaryTitle: root.t("cancel")
        onPrimary: root.workspace.acceptConsent()
        onSecondary: root.workspace.declineConsent()
    }

    // --- The composer ----------------------------------------------------------------------------

    Component {
        id: controls
        PromptControls {
            composer: root.composer
            viewState: root.workspace.viewState
        }
    }
    Component {
        id: promptOptionsPanel
        PromptOptionsPanel { composer: root.composer }
    }
    Component {
        id: promptModePanel
        PromptModePanel { composer: root.composer }
    }
    Component {
        id: concurrencyMenu
        CreationConcurrencyMenuControl { composer: root.composer }
    }

    // --- The queue -------------------------------------------------------------------------------

    Component {
        id: queuePanel
        QueuePanel { queue: root.workspace.queue }
    }

    // --- Shared pieces -------------------------------------------------------------------------

    component PlainLabel: Text {
        textFormat: Text.PlainText
        color: Theme.colors.label
        font: Theme.fonts.body
        elide: Text.ElideRight
    }

    component IconLabel: RowLayout {
        id: iconLabel
        property string symbol
        property alias text: label.text
        property alias font: label.font
        // Panel titles take a second line rather than being cut in a narrow column,
        property int lines: 1
        // once shrinking them to this scale of their size no longer keeps them on one.
        property real minimumScale: 1
        // Decided from the row's room, not the text's own width, which follows what is decided.
        readonly property bool oneLine: lines === 1
                                        || DesignRules.keepsOneLine(fullSize.advanceWidth, width - icon.implicitWidth - spacing, minimumScale)
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            id: icon
            name: iconLabel.symbol
            // Beside the text's first line, however many lines the text takes.
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Math.max(0, (firstLine.height - implicitHeight) / 2)
        }
        PlainLabel {
            id: label
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            wrapMode: iconLabel.oneLine ? Text.NoWrap : Text.WordWrap
            maximumLineCount: iconLabel.oneLine ? 1 : iconLabel.lines
            fontSizeMode: iconLabel.oneLine ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: Math.floor(font.pixelSize * iconLabel.minimumScale)
        }
        TextMetrics {
            id: fullSize
            font: label.font
            text: label.text
        }
        FontMetrics {
            id: firstLine
            font: label.font
        }
    }

    component NavigationButton: AbstractButton {
        id: navigationButton
        property string symbol
        property string title
        implicitWidth: 30
        implicitHeight: 26
        opacity: enabled ? 1 : 0.38
        Accessible.name: title
        background: Rectangle { radius: 7; color: DesignRules.withAlpha(Theme.colors.label, 0.055) }
        contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: navigationButton.symbol } }
        HoverTip { text: navigationButton.title }
    }

    component PreviewActions: Row {
        id: previewActions
        property bool allowed
        property string openTitle
        property string revealTitle
        property string prefix
        signal openRequested
        signal revealRequested
        spacing: 5
        AbstractButton {
            objectName: previewActions.prefix + "Open"
            enabled: previewActions.allowed
            implicitWidth: 28; implicitHeight: 25
            opacity: enabled ? 1 : 0.38
            Accessible.name: previewActions.openTitle
            contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: "arrow.up.forward.app" } }
            onClicked: previewActions.openRequested()
            HoverTip { text: previewActions.openTitle }
        }
        AbstractButton {
            objectName: previewActions.prefix + "Reveal"
            enabled: previewActions.allowed
            implicitWidth: 28; implicitHeight: 25
            opacity: enabled ? 1 : 0.38
            Accessible.name: previewActions.revealTitle
            contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: "folder" } }
            onClicked: previewActions.revealRequested()
            HoverTip { text: previewActions.revealTitle }
        }
    }

    component ViewerFrame: CardSurface {
        id: frame
        property real grantedHeight
        property string accessibleName
        property string accessibleHint
        default property alias body: column.data
        // The width the frame's content is laid out in, known before the content is laid out.
        readonly property real contentWidth: width - 2 * column.anchors.margins
        width: workspaceFrame.mainWidth
        // Where the granted height is lower than the header, the smallest preview and the hint
        // need, the card grows rather than letting the preview run over the hint.
        height: Math.max(grantedHeight, column.implicitHeight + 2 * column.anchors.margins)
        cornerRadius: 22
        shadowRadius: 16
        activeFocusOnTab: true
        focus: true
        Accessible.name: accessibleName
        Accessible.description: accessibleHint
        Component.onCompleted: { root.workspace.sourceWorkspaceFocused = true; forceActiveFocus() }
        onActiveFocusChanged: root.workspace.sourceWorkspaceFocused = activeFocus
        Keys.onPressed: event => { event.accepted = root.workspace.moveCommand(event.key) }
        TapHandler { onTapped: { frame.forceActiveFocus(); root.workspace.sourceWorkspaceFocused = true } }
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10
        }
    }

    // --- Preview viewers -------------------------------------------------------------------------

    Component {
        id: promptResultViewer
        ViewerFrame {
            id: resultFrame
            objectName: "promptResultViewer"
            accessibleName: root.t("promptPreview")
            accessibleHint: root.t("promptKeyboardNavigationHelp")
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                IconLabel { symbol: "sparkles.rectangle.stack"; text: root.t("promptPreview"); font: Theme.fonts.title3 }
                PlainLabel { text: root.t("promptPreviewHelp"); font: Theme.fonts.caption; color: Theme.colors.secondaryLabel }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8
                NavigationButton {
                    objectName: "previousResult"; symbol: "chevron.left"; title: root.t("previousImage")
                    enabled: root.workspace.canStepResultBack
                    onClicked: root.workspace.moveResult(-1)
                }
                ImagePreviewPane {
                    minimumAreaHeight: DesignRules.previewAreaMinimumHeight(resultFrame.grantedHeight)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    title: root.t("generatedSource")
                    source: root.workspace.currentResultPath.length > 0 ? "file://" + root.workspace.currentResultPath : ""
                    emptyText: root.t("promptPreviewEmpty")
                    icon: "sparkles.rectangle.stack"
                    actions: Component {
                        PreviewActions {
                            prefix: "result"
                            allowed: root.workspace.resultActionsEnabled
                            openTitle: root.t("openImage")
                            revealTitle: root.t("showResultFinder")
                            onOpenRequested: root.workspace.openResult()
                            onRevealRequested: root.workspace.revealResult()
                        }
                    }
                    PlainLabel {
                        objectName: "resultCounter"
                        anchors.top: parent.top; anchors.topMargin: 4
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.workspace.resultCounter
                        font: Theme.fonts.caption
                        color: Theme.colors.secondaryLabel
                        Accessible.name: root.t("promptPreview")
                    }
                }
                NavigationButton {
                    objectName: "nextResult"; symbol: "chevron.right"; title: root.t("nextImage")
                    enabled: root.workspace.canStepResultForward
                    onClicked: root.workspace.moveResult(1)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon { name: "arrow.left.arrow.right"; color: Theme.colors.coral }
                PlainLabel {
                    objectName: "previewKeyHint"
                    Layout.fillWidth: true
                    text: DesignRules.unbrokenWords(root.t("promptKeyboardNavigationHelp"))
                    font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap; maximumLineCount: 2
                }
            }
        }
    }

    Component {
        id: sourceComparisonViewer
        ViewerFrame {
            id: comparisonFrame
            objectName: "sourceComparisonViewer"
            accessibleName: root.t("queuePreviewTitle")
            accessibleHint: root.t("keyboardNavigationHelp")
            // The navigation sits beside the title where both fit on one line, else under it, so
            // the title is never squeezed onto a second line.
            // Both the choice and the title's width follow the frame's width and the parts' own
            // widths, never the header's laid-out width: the header's height is then settled before
            // the viewer lays it out. Decided from its laid-out width, a change of the status word
            // moved the navigation, then rewrapped the hint beside it, then changed the frame's
            // height, each in a pass of its own, and the viewer's layout gave up midway.
            GridLayout {
                id: comparisonHeader
                readonly property bool oneLine: comparisonTitle.implicitWidth + columnSpacing + comparisonNavigation.implicitWidth
                                                <= comparisonFrame.contentWidth
                Layout.fillWidth: true
                columns: oneLine ? 2 : 1
                columnSpacing: 6
                rowSpacing: 8
                // A positioner, not a layout: it follows the hint's line count at once when the
                // header widens, where a layout kept the two-line height and drew the file name
                // over the comparison titles below.
                Column {
                    id: comparisonTitleColumn
                    readonly property real textWidth: comparisonHeader.oneLine
                                                      ? comparisonFrame.contentWidth - comparisonHeader.columnSpacing
                                                        - comparisonNavigation.implicitWidth
                                                      : comparisonFrame.contentWidth
                    Layout.fillWidth: true
                    spacing: 2
                    IconLabel {
                        id: comparisonTitle
                        objectName: "comparisonTitle"
                        width: comparisonTitleColumn.textWidth
                        symbol: "rectangle.split.2x1"; text: root.t("queuePreviewTitle"); font: Theme.fonts.title3
                    }
                    PlainLabel {
                        objectName: "selectedSourceName"
                        width: comparisonTitleColumn.textWidth
                        text: root.workspace.selectedSourceName.length > 0 ? root.workspace.selectedSourceName
                                                                           : root.t("selectComparison")
                        // The hint may take a second line beside the navigation; a file name stays
                        // on one line, cut in the middle.
                        wrapMode: root.workspace.selectedSourceName.length > 0 ? Text.NoWrap : Text.Wrap
                        maximumLineCount: 2
                        elide: root.workspace.selectedSourceName.length > 0 ? Text.ElideMiddle : Text.ElideRight
                        readonly property string elisionReason: "a source file's name can be any length"
                        font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                    }
                }
                RowLayout {
                    id: comparisonNavigation
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    spacing: 6
                    PlainLabel {
                        objectName: "statusWord"
                        visible: root.workspace.statusWordKey.length > 0
                        text: visible ? root.t(root.workspace.statusWordKey) : ""
                        font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                    }
                    NavigationButton {
                        objectName: "previousTask"; symbol: "chevron.up"; title: root.t("previousTask")
                        enabled: root.workspace.canStepSourceBack
                        onClicked: root.workspace.moveSource(-1)
                    }
                    NavigationButton {
                        objectName: "nextTask"; symbol: "chevron.down"; title: root.t("nextTask")
                        enabled: root.workspace.canStepSourceForward
                        onClicked: root.workspace.moveSource(1)
                    }
                    PlainLabel {
                        objectName: "sourceCounter"
                        Layout.minimumWidth: 42
                        horizontalAlignment: Text.AlignHCenter
                        text: root.workspace.sourceCounter
                        font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                    }
                    ToolbarDivider { Layout.preferredHeight: 20 }
                    NavigationButton {
                        objectName: "previousResult"; symbol: "chevron.left"; title: root.t("previousImage")
                        enabled: root.workspace.canStepResultBack
                        onClicked: root.workspace.moveResult(-1)
                    }
                    PlainLabel {
                        objectName: "resultCounter"
                        Layout.minimumWidth: 42
                        horizontalAlignment: Text.AlignHCenter
                        text: root.workspace.resultCounter
                        font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                    }
                    NavigationButton {
                        objectName: "nextResult"; symbol: "chevron.right"; title: root.t("nextImage")
                        enabled: root.workspace.canStepResultForward
                        onClicked: root.workspace.moveResult(1)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12
                ImagePreviewPane {
                    minimumAreaHeight: DesignRules.previewAreaMinimumHeight(comparisonFrame.grantedHeight)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    title: root.t("originalSide")
                    source: root.workspace.selectedSourceName.length > 0 ? root.vm.selectedSourceURL : ""
                    emptyText: root.t("selectComparison")
                    icon: "rectangle.split.2x1"
                    actions: Component {
                        PreviewActions {
                            prefix: "original"
                            allowed: root.workspace.originalActionsEnabled
                            openTitle: root.t("openOriginal")
                            revealTitle: root.t("showOriginalFinder")
                            onOpenRequested: root.workspace.openOriginal()
                            onRevealRequested: root.workspace.revealOriginal()
                        }
                    }
                }
                ImagePreviewPane {
                    minimumAreaHeight: DesignRules.previewAreaMinimumHeight(comparisonFrame.grantedHeight)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    title: root.t("comparisonSide")
                    source: root.workspace.currentResultPath.length > 0 ? "file://" + root.workspace.currentResultPath : ""
                    emptyText: root.t("queueNoGeneratedResults")
                    icon: "sparkles.rectangle.stack"
                    actions: Component {
                        PreviewActions {
                            prefix: "result"
                            allowed: root.workspace.resultActionsEnabled
                            openTitle: root.t("openImage")
                            revealTitle: root.t("showResultFinder")
                            onOpenRequested: root.workspace.openResult()
                            onRevealRequested: root.workspace.revealResult()
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon { name: "arrow.up.arrow.down"; color: Theme.colors.coral }
                PlainLabel {
                    objectName: "previewKeyHint"
                    Layout.fillWidth: true
                    text: DesignRules.unbrokenWords(root.t("keyboardNavigationHelp"))
                    font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap; maximumLineCount: 2
                }
            }
        }
    }

    // --- Context panels --------------------------------------------------------------------------

    Component {
        id: sourceReferencePanel
        ColumnLayout {
            objectName: "sourceReferencePanel"
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                IconLabel { symbol: "person.crop.square"; text: root.t("referenceSide"); font: Theme.fonts.headline; lines: 2 }
                // Borderless and small, so the title keeps its room in the narrow column.
                QueueIconButton {
                    objectName: "addReference"; symbol: "plus"; tip: root.t("addReference")
                    side: 24; symbolSize: 15
                    enabled: !root.vm.isRunning
                    onClicked: root.workspace.addReferenceClicked()
                }
                QueueIconButton {
                    objectName: "clearReferences"; symbol: "trash"; tip: root.t("clearRefs")
                    side: 24; symbolSize: 15; tint: Theme.colors.red
                    visible: root.vm.referenceImages.length > 0
                    enabled: !root.vm.isRunning
                    onClicked: root.workspace.clearReferences()
                }
            }
            Rectangle {
                objectName: "referenceArea"
                Layout.fillWidth: true
                Layout.preferredHeight: 100
                radius: 12
                color: Theme.colors.windowBackground
                border.width: 1
                border.color: Theme.colors.separator
                clip: true
                ReferencePreview {
                    anchors.fill: parent
                    visible: root.vm.referenceImages.length > 0
                    source: root.vm.selectedReferenceURL
                }
                CompactEmpty {
                    anchors.centerIn: parent
                    visible: root.vm.referenceImages.length === 0
                    maximumWidth: parent.width
                    title: root.t("referenceDrop")
                    icon: "photo.badge.plus"
                }
                PressArea {
                    objectName: "referenceAreaButton"
                    Accessible.name: root.t("referenceDrop")
                    onClicked: root.workspace.referenceAreaClicked()
                }
                DropArea {
                    objectName: "referenceDropArea"
                    anchors.fill: parent
                    onDropped: drop => {
                        drop.accepted = root.workspace.dropReferences(drop.urls)
                    }
                }
            }
            ReferenceThumbnailStrip {
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                visible: root.composer.referenceImages.length > 0
                composer: root.composer
            }
            PlainLabel {
                visible: root.vm.referenceImages.length === 0
                Layout.fillWidth: true
                text: DesignRules.unbrokenWords(root.t("referencePreviewHelp"))
                font: Theme.fonts.caption2; color: Theme.colors.secondaryLabel
                wrapMode: Text.Wrap; maximumLineCount: 5
            }
        }
    }

    Component {
        id: productFreeContextPanel
        ColumnLayout {
            objectName: "productFreeContextPanel"
            spacing: 10
            IconLabel { symbol: "wand.and.stars"; text: root.t("freeWorkflowMode"); font: Theme.fonts.headline; lines: 2 }
            Item { Layout.fillHeight: true }
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "person.crop.square.badge.xmark"; pixelSize: 34; color: Theme.colors.coral }
            PlainLabel {
                Layout.fillWidth: true
                text: DesignRules.unbrokenWords(root.t("freeProductReferencesIgnored"))
                font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                wrapMode: Text.Wrap
            }
            Item { Layout.fillHeight: true }
        }
    }

    // --- Options panel -------------------------------------------------------------------------

    component SettingToggle: CheckToggle {
        property string tip
        Layout.fillWidth: true
        Layout.minimumWidth: 10
        // Rows as tight as the panel's other lines, so the product form fits its panel.
        topPadding: 2
        bottomPadding: 2
        HoverTip { text: parent.tip }
    }

    Component {
        id: sourceSettingsPanel
        Loader {
            objectName: "sourceSettingsPanel"
            sourceComponent: root.workspace.settingsFreeForm ? freeSettingsForm : standardSettingsForm
        }
    }

    Component {
        id: freeSettingsForm
        ColumnLayout {
            objectName: "freeSettingsForm"
            spacing: 9
            IconLabel { symbol: "wand.and.stars"; text: root.t("freeWorkflowMode"); font: Theme.fonts.headline; lines: 2 }
            PlainLabel {
                Layout.fillWidth: true
                text: DesignRules.unbrokenWords(root.t("freeProductWorkflowModeHelp"))
                font: Theme.fonts.caption; color: Theme.colors.secondaryLabel
                wrapMode: Text.Wrap
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.colors.separator }
            IconLabel { symbol: "photo.on.rectangle.angled"; text: root.t("freeProductQueueInputHelp"); font: Theme.fonts.callout; lines: 6 }
            // Keeps the form at the top of its panel.
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: standardSettingsForm
        ColumnLayout {
            objectName: "standardSettingsForm"
            spacing: 7
            IconLabel {
                objectName: "adaptiveSourceSettingsHeader"
                symbol: "slider.horizontal.3"; text: root.t("generationOptions"); font: Theme.fonts.headline; lines: 2; minimumScale: 0.82
            }
            SettingToggle {
                objectName: "keepIdentity"
                text: root.t("keepIdentity"); tip: root.t("referenceHelp")
                checked: root.vm.maintainReference
                enabled: root.workspace.keepIdentityEnabled
                onToggled: root.vm.maintainReference = checked
            }
            // One column where two would cut a word.
            GridLayout {
                Layout.fillWidth: true
                columns: Math.max(face.implicitWidth, pose.implicitWidth)
                         + Math.max(clothing.implicitWidth, background.implicitWidth) + columnSpacing <= width ? 2 : 1
                rowSpacing: 4
                enabled: root.workspace.referenceAttributesEnabled
                SettingToggle { id: face; text: root.t("refFace"); tip: root.t("refFaceHelp"); checked: root.vm.referenceFace; onToggled: root.vm.referenceFace = checked }
                SettingToggle { id: clothing; text: root.t("refClothing"); tip: root.t("refClothingHelp"); checked: root.vm.referenceClothing; onToggled: root.vm.referenceClothing = checked }
                SettingToggle { id: pose; text: root.t("refPose"); tip: root.t("refPoseHelp"); checked: root.vm.referencePose; onToggled: root.vm.referencePose = checked }
                SettingToggle { id: background; text: root.t("refBackground"); tip: root.t("refBackgroundHelp"); checked: root.vm.referenceBackground; onToggled: root.vm.referenceBackground = checked }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.workspace.showsProductRows
                spacing: 7
                // The menu moves under its label, at full width, where both do not fit on one line.
                GridLayout {
                    Layout.fillWidth: true
                    columns: variationLabel.implicitWidth + 118 + columnSpacing <= width ? 2 : 1
                    columnSpacing: 6
                    rowSpacing: 4
                    IconLabel { id: variationLabel; objectName: "variationProfileLabel"; symbol: "person.2.wave.2"; text: root.t("variationProfile"); lines: 2 }
                    CenteredMenuButton {
                        objectName: "variationProfileMenu"
                        accessibilityLabel: root.t("variationProfile")
                        implicitWidth: 118
                        Layout.fillWidth: parent.columns === 1
                        enabled: root.workspace.variationMenuEnabled
                        options: root.workspace.variationMenu().map(entry => ({ "value": entry.action, "title": root.t(entry.titleKey) }))
                        selection: root.workspace.variationMenu().filter(entry => entry.checked).map(entry => entry.action)[0] || ""
                        onChose: value => root.workspace.chooseVariationProfile(value)
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: DesignRules.unbrokenWords(root.t("variationProfileHelp"))
                    font: Theme.fonts.caption2; color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
                BorderedButton {
                    objectName: "variationAcceptance"
                    Layout.fillWidth: true
                    text: root.t("variationAcceptance")
                    enabled: root.workspace.variationAcceptanceEnabled
                    onClicked: root.vm.runVariationAcceptance()
                    HoverTip { text: root.t("variationAcceptanceHelp") }
                }
            }
            // The two toggles stack where their full texts do not fit side by side.
            GridLayout {
                Layout.fillWidth: true
                columns: strictToggle.implicitWidth + commerceSuiteToggle.implicitWidth + columnSpacing <= width ? 2 : 1
                columnSpacing: 6
                rowSpacing: 2
                SettingToggle {
                    id: strictToggle
                    objectName: "strictToggle"
                    text: root.t(root.workspace.strictTitleKey); tip: root.t(root.workspace.strictHelpKey)
                    checked: root.vm.strict
                    enabled: root.workspace.strictEnabled
                    onToggled: root.vm.strict = checked
                }
                SettingToggle {
                    id: commerceSuiteToggle
                    objectName: "commerceSuiteToggle"
                    visible: root.workspace.showsProductRows
                    text: root.t("commerceSuite")
                    checked: root.vm.suiteMode
                    enabled: root.workspace.commerceSuiteEnabled
                    onToggled: root.vm.suiteMode = checked
                }
            }
            // Keeps the form at the top of a panel taller than it, rather than spreading its rows.
            Item { Layout.fillHeight: true }
        }
    }

    // --- Toolbar -------------------------------------------------------------------------------

    Component {
        id: toolbarComponent
        CreationToolbar {
            objectName: "creationWorkspaceHeader"
            title: root.t(root.workspace.toolbarTitleKey)
            help: root.t(root.workspace.workflowDescriptionKey)
            systemImage: root.workspace.toolbarSymbol
            leadingActions: Component {
                Row {
                    spacing: 6
                    ToolbarIconButton {
                        objectName: "chooseOutput"; systemImage: "folder.badge.plus"; title: root.t("chooseOutput")
                        isDisabled: !root.workspace.setupEnabled
                        onClicked: root.workspace.chooseOutput()
                    }
                    ToolbarIconButton {
                        objectName: "openOutput"; systemImage: "folder"; title: root.t("openOutput")
                        isDisabled: !root.workspace.openOutputEnabled
                        onClicked: root.workspace.openOutput()
                    }
                }
            }
            inputSlot: Component {
                ToolbarOptionalSlot {
                    objectName: "inputSlot"
                    policy: root.workspace.inputSlotActive ? "active" : "placeholder"
                    placeholderWidth: 72
                    contentSpacing: 4
                    ToolbarIconButton {
                        objectName: "chooseInput"; systemImage: "photo.on.rectangle.angled"; title: root.t(root.workspace.inputTitleKey)
                        isDisabled: !root.workspace.setupEnabled
                        onClicked: root.workspace.chooseInput()
                    }
                    ToolbarIconButton {
                        objectName: "subfolders"; systemImage: root.workspace.subfoldersSymbol; title: root.t("subfoldersHelp")
                        isDisabled: !root.workspace.setupEnabled
                        isHighlighted: root.vm.includeSubfolders
                        // A checkable button, so that a screen reader says whether subfolders
                        // are included, not only the highlighted symbol. The engine holds the
                        // setting: a press asks the workspace, and the button's own toggle goes
                        // back to following the engine.
                        checkable: true
                        checked: root.vm.includeSubfolders
                        onToggled: checked = Qt.binding(() => root.vm.includeSubfolders)
                        Accessible.name: root.t("subfolders")
                        onClicked: root.workspace.toggleSubfolders()
                    }
                }
            }
            restoreSlot: Component {
                ToolbarOptionalSlot {
                    objectName: "restoreSlot"
                    policy: root.workspace.restoreOffered ? "active" : "placeholder"
                    placeholderWidth: 34
                    contentSpacing: 0
                    ToolbarIconButton {
                        objectName: "restoreButton"; systemImage: "arrow.clockwise"; title: root.t("restore")
                        onClicked: root.workspace.restore()
                    }
                }
            }
            modeSlot: Component {
                ToolbarMenuButton {
                    objectName: "modeControl"
                    systemImage: root.workspace.modeSymbol
                    title: root.t(root.workspace.modeTitleKey)
                    value: root.t(root.workspace.modeValueKey)
                    isDisabled: !root.workspace.setupEnabled
                    isHighlighted: root.workspace.modeHighlighted
                    menu: Component {
                        ChoiceMenu {
                            rows: {
                                const rows = [];
                                let section = -1;
                                for (const entry of root.workspace.modeMenu) {
                                    if (entry.sectionKey.length > 0 && entry.section !== section) {
                                        if (section >= 0)
                                            rows.push({ "kind": "separator", "title": "", "value": "", "checked": false });
                                        rows.push({ "kind": "header", "title": root.t(entry.sectionKey), "value": "", "checked": false });
                                        section = entry.section;
                                    }
                                    rows.push({ "kind": "option", "title": root.t(entry.titleKey), "value": entry.action, "checked": entry.checked });
                                }
                                return rows;
                            }
                            onChosen: value => root.workspace.chooseModeAction(value)
                        }
                    }
                    HoverTip { text: root.workspace.modeTitleKey === "workflowMode" ? root.t(root.workspace.workflowModeHelpKey) : "" }
                }
            }
            count: ToolbarSetting {
                systemImage: "square.stack.3d.up"; title: root.t("count"); regularWidth: 92; condensedWidth: 72
                control: Component {
                    CenteredMenuButton {
                        objectName: "countControl"
                        implicitWidth: 72
                        accessibilityLabel: root.t("count")
                        options: root.workspace.countOptions.map(n => ({ "value": n, "title": n }))
                        selection: root.workspace.countText
                        onChose: value => root.workspace.setCountText(value)
                    }
                }
            }
            ratio: ToolbarSetting {
                systemImage: "rectangle.inset.filled"; title: root.t(root.workspace.ratioTitleKey); regularWidth: 140; condensedWidth: 112
                control: root.workspace.ratioTitleKey === "commercePlatform" ? platformControl : ratioControl
            }
            concurrency: ToolbarSetting {
                systemImage: "arrow.triangle.2.circlepath"; title: root.t("concurrency"); regularWidth: 92; condensedWidth: 72
                control: root.composer ? concurrencyMenu : null
            }
        }
    }

    Component {
        id: ratioControl
        AspectRatioMenuButton {
            implicitWidth: Math.max(112, titleWidth)
            elisionReason: width < titleWidth ? "the toolbar has no room for the whole value; the button's name carries it" : ""
            enabled: root.workspace.setupEnabled
            selection: root.workspace.ratioText
            onChose: value => root.workspace.setRatioText(value)
        }
    }

    Component {
        id: platformControl
        CenteredMenuButton {
            objectName: "platformControl"
            accessibilityLabel: root.t("commercePlatform")
            implicitWidth: Math.max(112, titleWidth)
            elisionReason: width < titleWidth ? "the toolbar has no room for the whole value; the button's name carries it" : ""
            enabled: root.workspace.setupEnabled
            options: root.workspace.platformMenu().map(entry => ({ "value": entry.action, "title": root.t(entry.titleKey) }))
            selection: root.workspace.platformMenu().filter(entry => entry.checked).map(entry => entry.action)[0] || ""
            onChose: value => root.workspace.choosePlatform(value)
        }
    }
}
