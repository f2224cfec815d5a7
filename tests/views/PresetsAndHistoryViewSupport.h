#pragma once

#include <QByteArray>
#include <QString>

#include "model/PromptPreset.h"

namespace lumerant::test {

inline PromptPreset preset(const QString &name, const QString &prompt)
{
    PromptPreset value;
    value.name = name;
    value.prompt = prompt;
    return value;
}

// A page of Lumerant.Views on the window's background, as the window shows it, with its page
// object as the required property `page`.
inline QByteArray pageOnWindowBackground(const QByteArray &viewType)
{
    return "import QtQuick\nimport Lumerant\nimport Lumerant.Views\n"
           "Rectangle { color: Theme.colors.windowBackground; required property QtObject page\n  "
           + viewType + " { anchors.fill: parent; page: parent.page } }";
}

} // namespace lumerant::test
