/*
 * Routes Qt log messages, while a LogCapture lives, into one mutex-guarded list shared by all
 * instances; each entry is the category, a space, then the message.
 */
#include "support/LogCapture.h"

#include <algorithm>

#include <QMutex>

namespace lumerant::test {

namespace {

QMutex logMutex;
QStringList capturedMessages;

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&logMutex);
    // A message without a category still gets the leading space.
    capturedMessages.append(QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    // Earlier captures are dropped before the handler goes in, so messages() holds only this
    // instance's.
    capturedMessages.clear();
    m_previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&logMutex);
    // Returns a copy taken under the lock, so logging threads can keep appending.
    return capturedMessages;
}

bool LogCapture::contains(const QString &text) const
{
    const QStringList all = messages();
    return std::any_of(all.cbegin(), all.cend(), [&text](const QString &message) { return message.contains(text); });
}

} // namespace lumerant::test
