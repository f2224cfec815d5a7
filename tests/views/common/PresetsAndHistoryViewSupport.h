#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "model/PromptPreset.h"
#include "model/RemoteHistoryRecord.h"
#include "support/NotifySignals.h"
// Readable names in the messages of emittedNotifySignals()' comparisons.
#include "views/common/ViewsTestSupport.h"

namespace lumerant::test {

inline PromptPreset preset(const QString &name, const QString &prompt)
{
    PromptPreset value;
    value.name = name;
    value.prompt = prompt;
    return value;
}

// A backend result whose download path names it.
inline RemoteHistoryResult remoteResult(const QString &filename)
{
    RemoteHistoryResult value;
    value.id = QUuid::createUuid();
    value.filename = filename;
    value.downloadPath = QStringLiteral("v1/history/x/results/") + value.id.toString(QUuid::WithoutBraces);
    return value;
}

inline RemoteHistoryRecord remoteRecord(QList<RemoteHistoryResult> results,
                                        const QString &createdAt = QStringLiteral("2025-03-01T08:15:00Z"))
{
    RemoteHistoryRecord value;
    value.id = QUuid::createUuid();
    value.createdAt = createdAt;
    value.results = std::move(results);
    return value;
}

// A page of Lumerant.Views on the window's background, as the window shows it, with its page
// object as the required property `page`.
inline QByteArray pageOnWindowBackground(const QByteArray &viewType)
{
    return "import QtQuick\nimport Lumerant.Design\nimport Lumerant.Views\n"
           "Rectangle { color: Theme.colors.windowBackground; required property QtObject page\n  "
           + viewType + " { anchors.fill: parent; page: parent.page } }";
}

} // namespace lumerant::test
