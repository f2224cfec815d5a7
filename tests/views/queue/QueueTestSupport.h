/*
 * Test helpers for the queue tests. queueJob builds an ImageJob with only the fields these tests
 * vary, leaving the rest default. existingFiles gives a file check that answers from a fixed set
 * of paths.
 */
#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "model/ImageJob.h"
#include "views/queue/QueueProjection.h"

namespace lumerant::test {

inline ImageJob queueJob(const QString &source, qint64 index, JobStatus status,
                         std::optional<QString> output = std::nullopt, std::optional<QString> error = std::nullopt)
{
    ImageJob job;
    job.sourcePath = source;
    job.outputIndex = index;
    job.status = status;
    job.outputPath = std::move(output);
    job.error = std::move(error);
    return job;
}

// A file system that holds exactly the listed paths.
inline QueueFileCheck existingFiles(const QSet<QString> &paths)
{
    // The lambda captures the set by value, so the check stays valid after the caller's set is
    // gone.
    return [paths](const QString &path) { return paths.contains(path); };
}

} // namespace lumerant::test
