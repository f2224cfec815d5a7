#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include "base/Json.h"

namespace lumerant {

// One stored result file of a server-side generation.
struct RemoteHistoryResult
{
    QUuid id;
    QString filename;
    QString contentType;
    qint64 byteSize = 0;
    // Where the backend client downloads the file from.
    QString downloadPath;

    static RemoteHistoryResult readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const RemoteHistoryResult &other) const;
};

// One entry of the backend's history. The backend sends snake-case keys; its decoder converts them
// (convertKeysFromSnakeCase) before these camel-case keys are matched:
//
//     decodeJsonValue<QList<RemoteHistoryRecord>>(convertKeysFromSnakeCase(items))
struct RemoteHistoryRecord
{
    QUuid id;
    // The server's text; the history page shows it unchanged when it is no ISO-8601 date.
    QString createdAt;
    QList<RemoteHistoryResult> results;

    static RemoteHistoryRecord readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const RemoteHistoryRecord &other) const;
};

size_t qHash(const RemoteHistoryResult &result, size_t seed = 0);
size_t qHash(const RemoteHistoryRecord &record, size_t seed = 0);

} // namespace lumerant
