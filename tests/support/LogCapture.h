#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace lumerant::test {

// Collects every message logged while it lives, each as "<category> <message>": to show that no
// secret reaches a log, or that a failure is logged.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;
    bool contains(const QString &text) const;

private:
    QtMessageHandler m_previous;
};

} // namespace lumerant::test
