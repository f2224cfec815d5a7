pragma ComponentBehavior: Bound

import QtQuick
import Lumerant.Design
import Lumerant.Views

// The toolbar's concurrency menu. It shows the stored value only: a pick goes to the setting,
// and whatever the setting keeps (a refused change leaves the old value) is shown again.
CenteredMenuButton {
    id: root

    required property PromptComposerModel composer

    objectName: "creationConcurrencyMenuControl"
    implicitWidth: 72
    implicitHeight: 30
    enabled: composer.concurrencyEnabled
    selection: composer.concurrencyText
    options: [{"value": "1", "title": "1"}, {"value": "2", "title": "2"}, {"value": "3", "title": "3"}]
    accessibilityLabel: Localizer.t("concurrency", Localizer.language)
    onChose: value => composer.chooseConcurrency(value)
}
