#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace lumerant {

// One failed job of a run, as the failure window lists it.
struct GenerationFailureItem
{
    QUuid jobID;
    qint64 outputIndex = 0;
    QString reason;

    bool operator==(const GenerationFailureItem &other) const;
};

// The failures of a run, each job at most once, in ascending output order (equal indices in the
// order they arrived). Pending from the first failure until the failure window is dismissed.
struct GenerationFailureNotice
{
    QUuid id = QUuid::createUuid();
    QList<GenerationFailureItem> failures;

    // Adds the failure unless its job is listed already; the first reason for a job stays.
    void append(const GenerationFailureItem &item);

    bool operator==(const GenerationFailureNotice &other) const;
};

} // namespace lumerant
