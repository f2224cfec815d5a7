#pragma once

#include <QObject>
#include <QString>

namespace lumerant {

// Opening a file in its default application and showing it in the file manager. The callers
// check the file first; nothing here goes through a shell.
class FileActions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void open(const QString &path) = 0;
    virtual void reveal(const QString &path) = 0;
};

// The desktop's: the default application through the desktop services, the file manager through
// org.freedesktop.FileManager1.ShowItems, else the file's folder.
class DesktopFileActions final : public FileActions
{
    Q_OBJECT

public:
    using FileActions::FileActions;

    void open(const QString &path) override;
    void reveal(const QString &path) override;
};

} // namespace lumerant
