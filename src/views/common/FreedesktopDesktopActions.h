#pragma once

#include <QObject>

#include "platform/FileManager.h"
#include "views/queue/QueueDesktopActions.h"

namespace lumerant {

// The desktop's open and reveal on Linux: the default application through the desktop services;
// the file manager through its D-Bus interface, else the file's folder. Nothing goes through a
// shell.
class FreedesktopDesktopActions final : public QObject, public DesktopActions
{
    Q_OBJECT

public:
    using QObject::QObject;

    void open(const QString &path) override;
    void reveal(const QString &path) override;

private:
    FileManager m_files;
};

} // namespace lumerant
