/*
 * Builds the queue benchmark's shared batch on the first call and hands out the same constant
 * instance afterwards. Its images are grouped by folder root, and its jobs follow the images'
 * order.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "model/ImageJob.h"
#include "views/queue/QueueProjection.h"

namespace lumerant::bench {

// 2,500 images in 20 folders, four jobs each: 10,000 jobs in various states.
struct Batch
{
    QStringList images;
    QList<QueueRootInput> roots;
    QList<ImageJob> jobs;
};

inline const Batch &batch()
{
    static const Batch made = [] {
        Batch b;
        for (int folder = 0; folder < 20; ++folder) {
            QueueRootInput root{QStringLiteral("/home/user/Pictures/shoot-%1").arg(folder), {}};
            for (int i = 0; i < 125; ++i)
                root.images.append(root.root + QStringLiteral("/product-photo-%1.jpg").arg(i));
            b.images.append(root.images);
            b.roots.append(root);
        }
        for (const QString &image : std::as_const(b.images)) {
            for (int output = 0; output < 4; ++output) {
                ImageJob job;
                job.sourcePath = image;
                job.outputIndex = output;
                // Outputs run from 0 to 3, so each image gets one job of each JobStatus value from
                // 0 to 3.
                job.status = JobStatus(output % 5);
                // Only completed jobs get an output path.
                if (job.status == JobStatus::completed)
                    job.outputPath = image + QStringLiteral("-out-%1.png").arg(output);
                b.jobs.append(job);
            }
        }
        return b;
    }();
    return made;
}

} // namespace lumerant::bench
