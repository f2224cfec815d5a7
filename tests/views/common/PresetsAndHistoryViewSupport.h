#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include "model/PromptPreset.h"
#include "model/RemoteHistoryRecord.h"
// Readable names in the messages of announcedChanges()' comparisons.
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

// The notify signals of the object's own properties that `change` sends, by name in sorted order;
// a signal sent twice is listed twice.
inline QStringList announcedChanges(QObject &object, const std::function<void()> &change)
{
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject *meta = object.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaMethod signal = meta->property(i).notifySignal();
        const QString name = QString::fromLatin1(signal.name());
        if (signal.isValid() && !spies.contains(name))
            spies[name] = std::make_unique<QSignalSpy>(&object, QByteArray("2" + signal.methodSignature()).constData());
    }
    change();
    QStringList announced;
    for (const auto &[name, spy] : spies) {
        for (qsizetype sent = 0; sent < spy->count(); ++sent)
            announced.append(name);
    }
    return announced;
}

} // namespace lumerant::test
