#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace lumerant {

struct SecurityScopedResolution
{
    // As resolved, in bookmark order.
    QList<QUrl> urls;
    // At least one bookmark resolved to a path whose file was replaced since it was made.
    bool hasStaleBookmark = false;
    int failedCount = 0;
};

// Keeps access to the files and folders the user picked for as long as an engine needs them, and
// turns them into bookmarks for saving and back. Linux has no sandbox: access always starts for
// local files, and the bookkeeping stays so that the engine's retain/release pairs keep their
// meaning. A bookmark is a small versioned blob of the path and the file's device and inode.
// One instance per engine, used on the GUI thread only.
class SecurityScopedAccess
{
public:
    SecurityScopedAccess() = default;
    ~SecurityScopedAccess();
    SecurityScopedAccess(const SecurityScopedAccess &) = delete;
    SecurityScopedAccess &operator=(const SecurityScopedAccess &) = delete;

    // Starts access for every URL not yet active; each URL is recorded once.
    void retain(const QList<QUrl> &urls);
    void releaseAll();
    SecurityScopedResolution resolve(const std::optional<QList<QByteArray>> &bookmarks);
    // One bookmark per URL that can be bookmarked (an existing local file or folder), in order.
    static QList<QByteArray> bookmarks(const QList<QUrl> &urls);

    // The URLs whose access this instance started, standardised, in order.
    const QList<QUrl> &active() const { return m_active; }

private:
    QList<QUrl> m_active;
};

} // namespace lumerant
