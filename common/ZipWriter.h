#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QString>
#include <list>
#include <memory>

struct zip;

namespace tellora {

// A new zip archive written through libzip. Entries are deflated in the order they are added
// and kept in memory until close; the archive is then written into a working file of the suite's
// beside the path and renamed over it (common/ZipFileTarget.h), so a failure or a kill leaves
// whatever was at the path before, and a kill nothing else but a working file the suite knows
// for its own. An archive that is never closed is discarded.
//
// One writer is used by one thread at a time.
class TELLORA_COMMON_EXPORT ZipWriter {
public:
    // Replaces what is at path when closed. Throws EInOutError "Cannot create the archive
    // <path>: <reason>".
    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    const QString& fileName() const { return fFileName; }
    // Adds an entry under exactly this name. Throws EInOutError for a name that is taken or empty,
    // or when libzip refuses the entry.
    void add(const QString& name, const QByteArray& data);
    // Adds an entry under name holding the entry entryName of the archive at archivePath, read
    // from that archive piece by piece while this one is written (never whole in memory); that
    // archive must stay as it is until close. Throws EInOutError when it or its entry cannot be
    // opened.
    void addEntryOf(const QString& name, const QString& archivePath, const QString& entryName);
    // Writes the archive. Throws EInOutError when it cannot be written (a full disk); the path
    // then holds what it held before.
    void close();

private:
    struct Discarder {
        void operator()(zip* archive) const;
    };
    // The archives entries are copied from, read when this one is closed: they go after it.
    std::list<std::unique_ptr<zip, Discarder>> fSources;
    std::unique_ptr<zip, Discarder> fArchive;
    // libzip reads the entries' bytes only when the archive is closed.
    std::list<QByteArray> fData;
    QString fFileName;
};

} // namespace tellora
