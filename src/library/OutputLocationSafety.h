#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace lumerant {

// Decides whether a folder may receive output: a local, existing directory (writable when asked),
// never inside a trash folder as written or after links are resolved, and a derived sub-folder
// stays inside the folder the user chose even when links point elsewhere. Anything doubtful
// answers false. The answers are only as fresh as the file system at the moment of the call.
class OutputLocationSafety
{
public:
    OutputLocationSafety() = delete;

    // In a trash folder: a path component ".Trash", ".Trashes" or ".Trash-<uid>", or inside the
    // home trash ($XDG_DATA_HOME/Trash), literally or through symbolic links.
    static bool isTrashPath(const QUrl &url);
    static bool isSafeDirectory(const QUrl &url, bool requireWritable);
    // The child need not exist; the root must be a safe existing directory.
    static bool isSafeChildPath(const QUrl &child, const QUrl &root);
    // The child's resolved directory when it is a safe, writable, existing directory inside the root.
    static std::optional<QUrl> safeChildDirectory(const QUrl &child, const QUrl &root);

    // Path containment by whole components after standardisation: /a/b contains /a/b and /a/b/c,
    // not /a/bc; "/" contains every absolute path.
    static bool isContained(const QString &childPath, const QString &rootPath);
    // The absolute, standardised path with symbolic links resolved as far as the path exists, the
    // rest appended; a dangling link on the way is followed to its target. Empty when links loop.
    static QString resolvedPath(const QString &path);
};

} // namespace lumerant
