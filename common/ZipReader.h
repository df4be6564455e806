#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

struct zip;

namespace tellora {

// A zip archive opened read-only. Archives come from outside (skins from the web, documents
// from other users), so entries are read by their exact name, and an entry is read no further
// than a limit the caller gives: a stored size above the limit, or data that inflates past its
// stored size, fails before more is read.
//
// Unpacking writes files only below the folder it is given: a stored name that is absolute,
// names a drive, steps up with ".." ("\" counts as a separator, as it does for archives made on
// Windows) or an entry that is a symbolic link is refused before anything is written, and no
// link met on the way is followed.
//
// One reader is used by one thread at a time.
class TELLORA_COMMON_EXPORT ZipReader {
public:
    // Throws EInOutError "Cannot open the archive <path>: <reason>" for a missing, unreadable
    // or malformed archive.
    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;

    const QString& fileName() const { return fFileName; }
    // The stored names in archive order (folders included, with their trailing "/").
    QStringList entryNames() const;
    // An entry of exactly this name is there (case matters, no path folding).
    bool contains(const QString& name) const;
    // The whole entry. Throws EInOutError for a missing entry, a stored or actual size above
    // sizeLimit, data shorter or longer than its stored size, or a damaged entry (bad
    // compressed data, checksum); at most sizeLimit + 1 bytes are ever held.
    QByteArray read(const QString& name, qint64 sizeLimit) const;
    // The size the entry claims to unpack to; throws EInOutError for a missing entry.
    qint64 entrySize(const QString& name) const;

    // Whether libzip opens the file as an archive: false for a plain document, an empty, a
    // missing or an unreadable file. Throws EInOutError when libzip cannot be loaded.
    static bool isZipArchive(const QString& path);
    // Why no archive can be read on this machine: the words of the zip library that cannot be
    // loaded (it names itself); empty when it loads.
    static QString libraryMissing();
    // Why name may not be unpacked as a path below a folder; empty when it may.
    static QString unsafeEntryReason(const QString& name);
    // The entry's stored attributes mark it as a symbolic link.
    bool isSymbolicLink(const QString& name) const;
    // Unpacks every entry below targetDir (which must exist), sub-folders as stored, "\" read as
    // a separator. Every name is checked first (unsafeEntryReason, links) and the stored sizes
    // together may not pass totalLimit; a refusal throws EInOutError naming the entry before
    // anything is written. Errors while writing throw EInOutError too; the file being written is
    // then removed.
    void extractAll(const QString& targetDir, qint64 totalLimit) const;
    // The same for the listed entries only; a missing entry is an error. A stop flag that is set
    // meanwhile ends the unpacking at its next piece with EInOutError, the file being written
    // removed.
    void extractEntries(const QStringList& names, const QString& targetDir, qint64 totalLimit,
        const std::atomic_bool* stop = nullptr) const;
    // Judges the listed entries as extractEntries does before it writes anything (names, links,
    // a missing entry, the stored sizes together against totalLimit) and throws as it does;
    // nothing is read but the archive's directory.
    void checkEntries(const QStringList& names, qint64 totalLimit) const;
    // Writes the entry into the file target (created, or emptied when it is there; a symbolic
    // link at target is refused, not followed). Throws EInOutError as read does.
    void extractTo(const QString& name, const QString& target, qint64 sizeLimit) const;

private:
    // The index of an entry of exactly this name; throws EInOutError for a missing one.
    qint64 indexOf(const QString& name) const;
    qint64 storedSize(qint64 index, const QString& name) const;
    // Hands the entry's data to sink piece by piece, checked against sizeLimit and its stored
    // size as read describes.
    void streamEntry(qint64 index, const QString& name, qint64 sizeLimit,
        const std::function<void(const char*, qint64)>& sink) const;
    // Streams the entry into the open file descriptor fd, stopping when stop is set.
    void copyEntry(qint64 index, const QString& name, int fd, qint64 sizeLimit,
        const std::atomic_bool* stop = nullptr) const;
    // The indexes of the listed entries, judged as checkEntries says.
    QList<qint64> judgedEntries(const QStringList& names, qint64 totalLimit) const;

    struct Closer {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Closer> fArchive;
    QString fFileName;
};

} // namespace tellora
