#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

namespace lumerant::StaleFiles {

// Removes the current user's own regular files directly inside the folder whose names `matches`
// accepts and that were last modified before `cutoff`: what interrupted work left behind. Status
// and removal are relative to the open folder and never follow a link; removing a name that was
// swapped for a link meanwhile removes the link, not its target. Failures are silent. Blocking.
// With `FolderLink::refused` the folder itself is not entered when its own name is a link.
enum class FolderLink { followed, refused };
void removeOwn(const QString &folder, const QDateTime &cutoff, const std::function<bool(const char *name)> &matches,
               FolderLink folderLink = FolderLink::followed);

} // namespace lumerant::StaleFiles
