#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct zip;

namespace tellora {

// A zip archive opened read-only. Archives come from outside (skins from the web, documents
// from other users), so entries are only ever read into memory by their exact name, and an
// entry is read no further than a limit the caller gives: a stored size above the limit, or
// data that inflates past its stored size, fails before more is read. Nothing here writes a
// file, least of all under an entry's own name.
//
// One reader is used by one thread at a time.
class ZipReader {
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

private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Closer> fArchive;
    QString fFileName;
};

} // namespace tellora
