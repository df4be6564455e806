/*
 * Reads zip archives through libzip, into memory or out to disk, and reports failures as
 * EInOutError. A name leads to an index (indexOf), the index to the size the archive declares
 * (storedSize), and streamEntry hands the unpacked bytes to a sink while holding them to that
 * size. extractTo writes one entry to a path the caller chose; extractEntries derives the paths
 * from entry names, so judgedEntries first checks the names, the kind of entry and the total size.
 * The limits are tested on declared sizes, which works because streamEntry lets no more through.
 */
#include "common/ZipReader.h"

#include "common/EInOutError.h"
#include "common/Translation.h"
#include "platform/loader/OutsideLibraries.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace tellora {

namespace {

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

struct EntryFile {
    zip_file_t* file;
    ~EntryFile()
    {
        if (file)
            zip_fclose(file);
    }
};

// Closes its descriptor at the end of the scope. A copy would close it twice, so ownership moves
// by swapping fd.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// libzip is loaded with the first archive, not when the program starts; one that cannot be loaded
// fails the archive in words.
void requireLibzip(const QString& path)
{
    if (const QString missing = ZipReader::libraryMissing(); !missing.isEmpty())
        throw EInOutError(translate("Cannot open the archive %1: %2").arg(path, missing));
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The steps of a stored name, "\" taken as a separator; "." and empty steps dropped.
QStringList entrySteps(const QString& name)
{
    // For example "a\b/./c.txt" gives a, b and c.txt. A ".." stays in, for unsafeEntryReason to
    // find.
    QStringList steps = name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    steps.removeAll(QStringLiteral("."));
    return steps;
}

} // namespace

void ZipReader::Closer::operator()(zip* archive) const
{
    // Read-only: discarding never writes the archive back.
    zip_discard(archive);
}

ZipReader::ZipReader(const QString& path)
    : fFileName(path)
{
    // Before the first libzip call, which needs the library loaded.
    requireLibzip(path);
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw EInOutError(translate("Cannot open the archive %1: %2").arg(path, zipErrorText(code)));
    fArchive.reset(archive);
}

ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

QStringList ZipReader::entryNames() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(fArchive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // An entry whose name libzip cannot give is left out, so a position in the list is not an
        // archive index.
        if (const char* name = zip_get_name(fArchive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    }
    return names;
}

bool ZipReader::contains(const QString& name) const
{
    return zip_name_locate(fArchive.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS) >= 0;
}

QByteArray ZipReader::read(const QString& name, qint64 sizeLimit) const
{
    QByteArray data;
    streamEntry(
        indexOf(name), name, sizeLimit, [&data](const char* bytes, qint64 n) { data.append(bytes, n); });
    return data;
}

qint64 ZipReader::entrySize(const QString& name) const
{
    return storedSize(indexOf(name), name);
}

bool ZipReader::isZipArchive(const QString& path)
{
    requireLibzip(path);
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    // False also for a file that is missing or cannot be read; a missing libzip throws instead.
    if (!archive)
        return false;
    zip_discard(archive);
    return true;
}

QString ZipReader::libraryMissing()
{
    if (std::string missing; !platform::loader::libzip().loads(&missing))
        return QString::fromStdString(missing);
    return {};
}

QString ZipReader::unsafeEntryReason(const QString& name)
{
    if (name.isEmpty())
        return translate("an entry has no name");
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return translate("the entry %1 names an absolute path").arg(name);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return translate("the entry %1 names a drive").arg(name);
    // Whole steps are compared: "a/../b" is refused, "a..b" is not.
    if (entrySteps(name).contains(QStringLiteral("..")))
        return translate("the entry %1 steps out of its folder").arg(name);
    // Names such as "./" have no step left; extractEntries relies on there being a last one.
    if (entrySteps(name).isEmpty())
        return translate("the entry %1 names no file").arg(name);
    return {};
}

bool ZipReader::isSymbolicLink(const QString& name) const
{
    const zip_int64_t index = zip_name_locate(fArchive.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    // A name the archive lacks is no link; judgedEntries gets the error from indexOf next.
    if (index < 0)
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits can hold a Unix mode: 0xA1FF0000 gives 0xA1FF, octal 120777, a link.
    if (zip_file_get_external_attributes(
            fArchive.get(), static_cast<zip_uint64_t>(index), 0, &system, &attributes)
        != 0)
        return false;
    // Unix archivers keep the file mode in the upper half; other systems cannot store links.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

// Throws for an unknown name, so the callers can turn the index into libzip's unsigned type.
qint64 ZipReader::indexOf(const QString& name) const
{
    const zip_int64_t index = zip_name_locate(fArchive.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw EInOutError(translate("The archive %1 has no entry %2").arg(fFileName, name));
    return index;
}

qint64 ZipReader::storedSize(qint64 index, const QString& name) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A size above INT64_MAX would turn negative in the cast and pass under the limits.
    if (zip_stat_index(fArchive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE) || stat.size > static_cast<zip_uint64_t>(INT64_MAX))
        throw EInOutError(translate("Cannot read the entry %1 of %2").arg(name, fFileName));
    return static_cast<qint64>(stat.size);
}

// Hands the entry to sink in chunks of up to 64 KiB; an empty entry gives none. An error can come
// after some chunks, so what the sink got counts only once this returns.
void ZipReader::streamEntry(qint64 index, const QString& name, qint64 sizeLimit,
    const std::function<void(const char*, qint64)>& sink) const
{
    const qint64 declared = storedSize(index, name);
    // Judged before the entry is opened, so one that is too large costs no unpacking.
    if (declared > sizeLimit)
        throw EInOutError(translate("The entry %1 of %2 is too large").arg(name, fFileName));
    EntryFile entry { zip_fopen_index(fArchive.get(), static_cast<zip_uint64_t>(index), 0) };
    if (!entry.file)
        throw EInOutError(translate("Cannot read the entry %1 of %2: %3")
                              .arg(name, fFileName, QString::fromUtf8(zip_strerror(fArchive.get()))));
    // Nothing past the stored size reaches the sink: data that inflates further fails first.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 received = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.file, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (n < 0)
            throw EInOutError(translate("Cannot read the entry %1 of %2: %3")
                                  .arg(name, fFileName, QString::fromUtf8(zip_file_strerror(entry.file))));
        if (n == 0)
            break;
        received += n;
        // Tested before the sink: with 100000 declared, two chunks of 65536 make 131072, and the
        // second is not passed on.
        if (received > declared)
            throw EInOutError(translate("The entry %1 of %2 is larger than it claims").arg(name, fFileName));
        sink(buffer.constData(), n);
    }
    if (received < declared)
        throw EInOutError(translate("The entry %1 of %2 is truncated").arg(name, fFileName));
}

// Writes the entry to fd, which stays the caller's, as does removing a partial file. stop may be
// null; it is looked at before each chunk is written, and the exception leaves streamEntry through
// the sink, closing the entry.
void ZipReader::copyEntry(
    qint64 index, const QString& name, int fd, qint64 sizeLimit, const std::atomic_bool* stop) const
{
    streamEntry(index, name, sizeLimit, [&](const char* bytes, qint64 n) {
        if (stop && stop->load())
            throw EInOutError(translate("Unpacking %1 was stopped").arg(fFileName));
        for (qint64 written = 0; written < n;) {
            const ssize_t w = ::write(fd, bytes + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw EInOutError(
                    translate("Cannot write the entry %1 of %2: %3").arg(name, fFileName, errnoText(errno)));
            written += w;
        }
    });
}

void ZipReader::extractTo(const QString& name, const QString& target, qint64 sizeLimit) const
{
    // Looked up before the target is opened, so an unknown name does not empty an existing file.
    const qint64 index = indexOf(name);
    // A link at target makes the open fail instead of being written through; an existing file is
    // emptied.
    Descriptor out { ::open(
        QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644) };
    if (out.fd < 0)
        throw EInOutError(translate("Cannot write the entry %1 of %2 to %3: %4")
                              .arg(name, fFileName, target, errnoText(errno)));
    // On failure what was written so far is removed; an earlier file's content went with the open.
    try {
        copyEntry(index, name, out.fd, sizeLimit);
    } catch (...) {
        ::unlink(QFile::encodeName(target).constData());
        throw;
    }
}

void ZipReader::extractAll(const QString& targetDir, qint64 totalLimit) const
{
    extractEntries(entryNames(), targetDir, totalLimit);
}

void ZipReader::checkEntries(const QStringList& names, qint64 totalLimit) const
{
    judgedEntries(names, totalLimit);
}

// Index i belongs to names[i], which extractEntries relies on. The first entry that fails a check
// throws.
QList<qint64> ZipReader::judgedEntries(const QStringList& names, qint64 totalLimit) const
{
    QList<qint64> indexes;
    qint64 total = 0;
    for (const QString& name : names) {
        const QString reason = unsafeEntryReason(name);
        if (!reason.isEmpty())
            throw EInOutError(translate("The archive %1 cannot be unpacked: %2").arg(fFileName, reason));
        if (isSymbolicLink(name))
            throw EInOutError(
                translate("The archive %1 cannot be unpacked: the entry %2 is a link").arg(fFileName, name));
        const qint64 index = indexOf(name);
        total += storedSize(index, name);
        // At a limit of 1000, sizes 600 and 500 make 1100 and stop at the second entry.
        if (total > totalLimit)
            throw EInOutError(translate("The archive %1 is too large to unpack").arg(fFileName));
        indexes << index;
    }
    return indexes;
}

// Files finished before a failure stay in targetDir; only the one being written is removed.
// Existing files are overwritten.
void ZipReader::extractEntries(
    const QStringList& names, const QString& targetDir, qint64 totalLimit, const std::atomic_bool* stop) const
{
    // Every entry is judged before the first byte is written.
    const QList<qint64> indexes = judgedEntries(names, totalLimit);
    // The folder must exist. The entries' paths are opened relative to this descriptor, step by
    // step.
    Descriptor root { ::open(QFile::encodeName(targetDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (root.fd < 0)
        throw EInOutError(
            translate("Cannot unpack %1 into %2: %3").arg(fFileName, targetDir, errnoText(errno)));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QStringList steps = entrySteps(name);
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        // Folders are walked one step at a time without following links, so nothing planted
        // in the target can lead out of it.
        Descriptor parent { ::dup(root.fd) };
        // "a/b/c.txt" has three steps, two of them folders; in "a/b/" both are.
        const qsizetype folderSteps = isFolder ? steps.size() : steps.size() - 1;
        for (qsizetype s = 0; s < folderSteps; ++s) {
            const QByteArray step = QFile::encodeName(steps[s]);
            // Whatever already has the name must pass the open below: a file or a link there fails
            // it.
            if (::mkdirat(parent.fd, step.constData(), 0755) != 0 && errno != EEXIST)
                throw EInOutError(
                    translate("Cannot unpack the entry %1 of %2: %3").arg(name, fFileName, errnoText(errno)));
            Descriptor child { ::openat(
                parent.fd, step.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
            if (child.fd < 0)
                throw EInOutError(
                    translate("Cannot unpack the entry %1 of %2: %3").arg(name, fFileName, errnoText(errno)));
            // parent moves down a step; child now has the former folder and closes it at the end
            // of the round.
            std::swap(parent.fd, child.fd);
        }
        if (isFolder)
            continue;
        const QByteArray leaf = QFile::encodeName(steps.last());
        Descriptor out { ::openat(
            parent.fd, leaf.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644) };
        if (out.fd < 0)
            throw EInOutError(
                translate("Cannot unpack the entry %1 of %2: %3").arg(name, fFileName, errnoText(errno)));
        try {
            // The sum was checked in judgedEntries, and no entry gives more than it declared, so
            // the whole stays within totalLimit too.
            copyEntry(indexes[i], name, out.fd, totalLimit, stop);
        } catch (...) {
            ::unlinkat(parent.fd, leaf.constData(), 0);
            throw;
        }
    }
}

} // namespace tellora
