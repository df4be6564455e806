/*
 * A folder handled as a path string, with the disk asked afresh at each query. Listing, deleting
 * and pattern matching all go through one helper that reads the folder, follows links to learn
 * what they lead to, and sorts the result. Related folders and files are handed out as new shared
 * objects. The methods that look for an unused name either only propose it or, for subfolders,
 * create the folder at once to claim the name.
 */
#include "common/DirectoryInfo.h"

#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/Path.h"
#include "common/PosixFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tellora {

namespace {

// Other covers sockets, devices and the like, and also links whose target is missing.
enum class EntryKind { File, Folder, Other };

struct Entry {
    QString name;
    EntryKind kind; // what the name leads to (links followed)
    bool isLink = false; // the entry itself is a symbolic link
};

// The folder's entries without "." and "..", sorted by name ignoring case (the order NTFS gave
// and the lists of the program were made for).
std::vector<Entry> listEntries(const QString& folder)
{
    std::vector<Entry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(posix_files::nativePath(folder).constData()), ::closedir);
    // A folder that cannot be opened looks the same to callers as an empty one.
    if (!dir)
        return entries;
    while (const dirent* d = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(d->d_name);
        if (name == QStringLiteral(".") || name == QStringLiteral(".."))
            continue;
        // Where the folder tells an entry's kind, a plain file or folder needs no question more:
        // a voice folder of thousands of recordings is listed without a stat each.
        if (d->d_type == DT_REG || d->d_type == DT_DIR) {
            entries.push_back({ name, d->d_type == DT_REG ? EntryKind::File : EntryKind::Folder, false });
            continue;
        }
        // Links come here, and so do entries of file systems that leave d_type unknown. lstat()
        // looks at the entry itself, since stat() would follow a link and hide that it is one.
        const QByteArray path = posix_files::nativePath(folder + u'/' + name);
        struct stat own { };
        // The entry may have vanished since readdir() named it; it is then left out.
        if (::lstat(path.constData(), &own) != 0)
            continue;
        Entry entry { name, EntryKind::Other, S_ISLNK(own.st_mode) };
        struct stat target { };
        // For a link whose target cannot be reached, st stays on the link's own data, which is
        // neither folder nor file, so the kind remains Other.
        const struct stat* st = &own;
        if (entry.isLink && ::stat(path.constData(), &target) == 0)
            st = &target;
        if (S_ISDIR(st->st_mode))
            entry.kind = EntryKind::Folder;
        else if (S_ISREG(st->st_mode))
            entry.kind = EntryKind::File;
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by a case-sensitive comparison, which keeps
        // their order the same from one listing to the next.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

bool isHidden(const QString& name)
{
    return name.startsWith(u'.');
}

// Matches the rest of name from n against the rest of pattern from p. At a star it tries each
// possible end of the run by recursion: for "abcc" and "a*c" the star first takes nothing, then
// "b", and succeeds with "bc", because only then does the final "c" end the name.
bool matchFrom(const QString& name, qsizetype n, const QString& pattern, qsizetype p)
{
    while (p < pattern.size()) {
        const QChar pc = pattern.at(p);
        if (pc == u'*') {
            // Neighbouring stars mean the same as one; skipping them together spares a level of
            // recursion for each.
            while (p < pattern.size() && pattern.at(p) == u'*')
                ++p;
            if (p == pattern.size())
                return true;
            for (qsizetype i = n; i <= name.size(); ++i)
                if (matchFrom(name, i, pattern, p))
                    return true;
            return false;
        }
        if (n == name.size())
            return false;
        if (pc != u'?' && pc.toCaseFolded() != name.at(n).toCaseFolded())
            return false;
        ++n;
        ++p;
    }
    // The pattern is used up, so the name must be too: "ab" does not match "a".
    return n == name.size();
}

} // namespace

// std::make_shared needs a public constructor; the tag marks it as internal. The path is stored as
// given, so callers pass it without a trailing slash, except for "/".
DirectoryInfo::DirectoryInfo(PrivateTag, QString fullName)
    : fFullname(std::move(fullName))
{
}

IDirectoryInfoPtr DirectoryInfo::create(const QString& filename)
{
    QString name = filename;
    // The length check keeps "/" from becoming empty and then being taken for the current folder.
    if (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    if (name.isEmpty())
        name = QDir::currentPath();
    return std::make_shared<DirectoryInfo>(PrivateTag {}, Path::fullPath(name));
}

IDirectoryInfoPtr DirectoryInfo::create(const IDirectoryInfoPtr& dir, const QString& offset)
{
    QString combined = Path::combine(dir ? dir->FullName() : QString(), offset);
    if (combined.size() > 1 && combined.endsWith(u'/'))
        combined.chop(1);
    // Unlike the other create(), the combined path is not expanded by Path::fullPath() here.
    return std::make_shared<DirectoryInfo>(PrivateTag {}, combined);
}

QString DirectoryInfo::childPath(const QString& name) const
{
    // The root already ends in a slash; adding another would give "//name".
    return fFullname.endsWith(u'/') ? fFullname + name : fFullname + u'/' + name;
}

QString DirectoryInfo::Name() const
{
    return fFullname == QStringLiteral("/") ? fFullname : Path::lastComponent(fFullname);
}

bool DirectoryInfo::Exists() const
{
    return posix_files::isDirectory(fFullname);
}

bool DirectoryInfo::matchesPattern(const QString& name, const QString& pattern)
{
    // Needed as a special case because matchFrom() would insist on a literal dot in the name.
    if (pattern == QStringLiteral("*.*"))
        return true;
    return matchFrom(name, 0, pattern, 0);
}

void DirectoryInfo::getFileNames(const QString& pattern, QStringList& sl, bool includeHidden) const
{
    // Names are appended in sorted order and what sl already holds stays. A link to a file counts
    // as a file.
    for (const Entry& entry : listEntries(fFullname)) {
        if (entry.kind != EntryKind::File || (!includeHidden && isHidden(entry.name)))
            continue;
        if (matchesPattern(entry.name, pattern))
            sl.append(entry.name);
    }
}

int DirectoryInfo::deleteFiles(const QString& pattern) const
{
    int handled = 0;
    // The list is complete before the first unlink(), so deleting does not disturb the reading of
    // the folder. Hidden names are included, and the result counts the matching entries handled.
    for (const Entry& entry : listEntries(fFullname)) {
        // A link is removed as a link whatever it points at; real folders are never touched.
        if ((entry.kind == EntryKind::Folder && !entry.isLink) || !matchesPattern(entry.name, pattern))
            continue;
        ::unlink(posix_files::nativePath(childPath(entry.name)).constData());
        ++handled;
    }
    return handled;
}

void DirectoryInfo::getSubdirNames(QStringList& sl, bool includeHidden) const
{
    for (const Entry& entry : listEntries(fFullname)) {
        // A link to a folder is listed like a real one, so a caller that descends can leave this
        // tree or run in a circle.
        if (entry.kind == EntryKind::Folder && (includeHidden || !isHidden(entry.name)))
            sl.append(entry.name);
    }
}

QDateTime DirectoryInfo::getTimeInfo(TFileTimeKind timeKind) const
{
    const QFileInfo info(fFullname);
    // A path that is missing or is not a folder gives an invalid QDateTime, which callers must
    // expect.
    if (!info.exists() || !info.isDir())
        return {};
    switch (timeKind) {
    case ftCreated: {
        // File systems without a birth time give the oldest time they keep instead.
        const QDateTime born = info.birthTime();
        if (born.isValid())
            return born;
        return std::min(info.lastModified(), info.metadataChangeTime());
    }
    case ftLastWritten:
        return info.lastModified();
    case ftLastAccessed:
        return info.lastRead();
    }
    return {};
}

bool DirectoryInfo::equals(const IDirectoryInfoPtr& dir2) const
{
    return dir2 && Path::getLongPathName(dir2->FullName()) == Path::getLongPathName(fFullname);
}

IDirectoryInfoPtr DirectoryInfo::Parent() const
{
    // The root has no parent. This check also keeps the start index below from becoming negative,
    // which lastIndexOf() would count from the end.
    if (fFullname.size() <= 1)
        return nullptr;
    // The separator before the final character: a trailing one does not count.
    const qsizetype slash = fFullname.lastIndexOf(u'/', fFullname.size() - 2);
    if (slash < 0)
        return nullptr;
    // For "/a/b" the slash is at 2, giving "/a"; for "/a" it is at 0, where left(0) would be
    // empty, so "/" is given instead.
    return std::make_shared<DirectoryInfo>(
        PrivateTag {}, slash == 0 ? QStringLiteral("/") : fFullname.left(slash));
}

void DirectoryInfo::createDirectories() const
{
    QDir().mkpath(fFullname);
}

IFileInfoPtr DirectoryInfo::nextSequentialFilename(
    const QString& prefix, const QString& extension, const QString& separator) const
{
    // The plain name is tried first, then numbers from 1 up: with "p", ".jpg" and "-" the
    // candidates are "p.jpg", "p-1.jpg", "p-2.jpg". The file itself is not created.
    QString name = prefix + extension;
    for (qint64 n = 1; posix_files::entryExists(childPath(name)); ++n)
        name = prefix + separator + QString::number(n) + extension;
    return std::make_shared<FileInfo>(FileInfo::PrivateTag {}, childPath(name));
}

IDirectoryInfoPtr DirectoryInfo::uniqueSubdir(const QString& prefix) const
{
    // mkdir() makes only the last level, so the folder itself has to exist first.
    createDirectories();
    for (;;) {
        const QString path
            = childPath(prefix + QString::number(QRandomGenerator::global()->bounded(9999999)));
        // mkdir() itself decides, so two callers never get the same folder.
        if (::mkdir(posix_files::nativePath(path).constData(), 0777) == 0)
            return std::make_shared<DirectoryInfo>(PrivateTag {}, path);
        // A name already taken leads to another random number. Other errors, such as missing
        // permission, would come back on each try, so they end the loop with an exception.
        if (errno != EEXIST)
            throw EInOutError(QStringLiteral("Cannot create a folder in ") + fFullname);
    }
}

IFileInfoPtr DirectoryInfo::uniqueFileName(const QString& prefix, const QString& extension) const
{
    // The name without a number is preferred; only if it is taken is a random one from 0 to 9998
    // put before the extension, as in "p.417.jpg". Nothing is created.
    QString path = childPath(prefix + extension);
    while (posix_files::entryExists(path))
        path = childPath(
            prefix + u'.' + QString::number(QRandomGenerator::global()->bounded(9999)) + extension);
    return std::make_shared<FileInfo>(FileInfo::PrivateTag {}, path);
}

QString DirectoryInfo::getRelativePath(const IDirectoryInfoPtr& rootDir) const
{
    // Without a rootDir the path is taken relative to the current folder.
    const QString base = rootDir ? rootDir->FullName() : QString();
    QString relative = QDir(base).relativeFilePath(fFullname);
    if (relative == QStringLiteral("."))
        return {};
    // The closing slash lets a caller append a file name directly: "/a/b/c" seen from "/a" gives
    // "b/c/". The root folder itself gives an empty text, which serves the same way.
    return relative + u'/';
}

} // namespace tellora
