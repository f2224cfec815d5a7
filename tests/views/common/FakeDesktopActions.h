#pragma once

#include <QStringList>

#include "views/queue/QueueDesktopActions.h"

namespace lumerant::test {

// Logs what would have been handed to the desktop, one line a call.
class FakeDesktopActions : public DesktopActions
{
public:
    void open(const QString &path) override { calls.append("open " + path); }
    void reveal(const QString &path) override { calls.append("reveal " + path); }

    QStringList calls;
};

} // namespace lumerant::test
