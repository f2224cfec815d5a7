#pragma once

#include <QByteArray>
#include <QString>

namespace lumerant::bench {

constexpr qint64 historyDocumentLimit = 16'777'216;

// A history document just under the 16 MiB cap, about 26,000 records ten minutes apart over the
// last 400 days. One record in ten comes from a build that stored no output paths; its output
// folder lies under `outputRoot`, where preparation matches images by modification time.
QByteArray historyDocument(const QString &outputRoot);

} // namespace lumerant::bench
