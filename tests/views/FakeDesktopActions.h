#pragma once

#include <QStringList>

#include "views/QueueDesktopActions.h"

namespace lumerant::test {

// Logs what would have been handed to the desktop, one line a call.
class FakeDesktopActions : public DesktopActions
{
public:
    void openUrl(const QUrl &url) override { calls.append("open " + url.toLocalFile()); }
    void revealFile(const QString &path) override { calls.append("reveal " + path); }

    QStringList calls;
};

} // namespace lumerant::test
