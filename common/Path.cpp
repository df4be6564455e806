/*
 * Takes paths apart and joins them. The name and extension methods work on the text alone, while
 * fullPath resolves against the current folder and combine and getParentDir go through folder and
 * file objects.
 */
#include "common/Path.h"

#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"

#include <QDir>

namespace tellora {

QString Path::lastComponent(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (path.size() == 1)
        return path == QStringLiteral("/") ? QString() : path;
    const QString trimmed = path.endsWith(u'/') ? path.chopped(1) : path;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

QString Path::fullPath(const QString& path)
{
    // Without this an empty path would come out as the current folder.
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString Path::GetFileNameWithoutExtension(const QString& path1)
{
    const QString name = lastComponent(path1);
    // A name whose only dot comes first, as .profile, gives an empty text here and is all
    // extension in getExtension.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString Path::combine(const QString& path1, const QString& path2)
{
    if (path1.isEmpty())
        return path2;
    if (path2.isEmpty())
        return path1;
    QString rest = path2;
    // The second part is always relative to the first, even when it starts with a separator.
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    IDirectoryInfoPtr base = DirectoryInfo::create(path1);
    // Each step is cut off even at the top, where base stays as it is: /a/b with ../c gives /a/c.
    while (rest.startsWith(QStringLiteral("../"))) {
        rest.remove(0, 3);
        if (IDirectoryInfoPtr parent = base->Parent())
            base = parent;
    }
    // The root already ends in "/", so / with x gives /x and not //x.
    const QString baseName = base->FullName();
    return baseName.endsWith(u'/') ? baseName + rest : baseName + u'/' + rest;
}

QString Path::getExtension(const QString& path1)
{
    // Only the last component is searched: /a.b/c has no extension.
    const QString name = lastComponent(path1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

IDirectoryInfoPtr Path::getParentDir(const QString& path1)
{
    return FileInfo::create(path1)->Directory();
}

bool Path::isPathRelative(const QString& path1)
{
    return !path1.startsWith(u'/');
}

QString Path::getLongPathName(const QString& path1)
{
    return path1;
}

} // namespace tellora
