#include "library/FolderScanner.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>

#include "model/ImageResourceValidator.h"

namespace lumerant {

namespace {

bool isGeneratedDirectory(const QString &name)
{
    const QString upper = name.toUpper();
    return upper == QLatin1String("AI_OUTPUT") || upper == QLatin1String("AI_GENERATED");
}

// Plain code point order of the canonical (NFC) form, so that equivalent spellings sort together
// and the order does not depend on the locale.
std::vector<char32_t> sortKey(const QString &path)
{
    const QList<uint> codePoints = path.normalized(QString::NormalizationForm_C).toUcs4();
    return {codePoints.begin(), codePoints.end()};
}

} // namespace

bool FolderScanner::hasImageExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= slash + 1)
        return false;
    const QString extension = path.mid(dot + 1).toLower();
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool FolderScanner::isReadableImage(const QString &path) const
{
    return ImageResourceValidator::isSafe(ImageSource::file(path));
}

QStringList FolderScanner::scan(const QString &folder, bool recursive) const
{
    // An empty path would otherwise name the working folder.
    if (folder.isEmpty())
        return {};
    std::vector<std::pair<std::vector<char32_t>, QString>> found;
    QStringList pendingFolders{QDir::cleanPath(QDir(folder).absolutePath())};
    while (!pendingFolders.isEmpty()) {
        const QString current = pendingFolders.takeLast();
        QDirIterator entries(current, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QString name = entries.fileName();
            if (name.startsWith(QLatin1Char('.')))
                continue;
            struct stat status {};
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                if (recursive && !isGeneratedDirectory(name))
                    pendingFolders.append(path);
                continue;
            }
            // lstat: a symbolic link is never a regular file here.
            if (!S_ISREG(status.st_mode) || !hasImageExtension(name) || !isReadableImage(path))
                continue;
            found.emplace_back(sortKey(path), path);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList paths;
    paths.reserve(qsizetype(found.size()));
    for (auto &entry : found)
        paths.append(std::move(entry.second));
    return paths;
}

} // namespace lumerant
