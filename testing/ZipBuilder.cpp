/*
 * Collects named entries in memory and turns them into a zip file with libzip. Adding only fills
 * the lists, so the disk is not touched and no archive error shows until write, which may run more
 * than once on one builder. The header patch works later on the bytes of a finished archive and
 * needs no builder.
 */
#include "testing/ZipBuilder.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>
#include <zip.h>

namespace testing_support {

ZipBuilder& ZipBuilder::add(const QString& name, const QByteArray& data)
{
    fEntries.append({ name, data });
    return *this;
}

// The link is stored as an ordinary entry whose data is the target path; write tells it apart by
// its name in fLinks.
ZipBuilder& ZipBuilder::addSymlink(const QString& name, const QByteArray& target)
{
    fLinks.append(name);
    return add(name, target);
}

void ZipBuilder::write(const QString& path) const
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("cannot create the archive " + path.toStdString());
    for (const auto& [name, data] : fEntries) {
        // The buffers stay alive until zip_close: fEntries outlives the call.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
        // ZIP_FL_OVERWRITE lets a name added twice replace its earlier entry instead of failing.
        const zip_int64_t index = source
            ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
            : -1;
        // A link keeps S_IFLNK with its permissions in the upper half of the Unix attributes.
        if (index < 0
            || (fLinks.contains(name)
                && zip_file_set_external_attributes(
                       archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (0120777u) << 16)
                    != 0)) {
            // The archive owns the source only once the add has succeeded; from then on
            // zip_discard frees it, and freeing it here as well would be a double free.
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name.toStdString() + " to " + path.toStdString());
        }
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write the archive " + path.toStdString());
    }
}

void ZipBuilder::patchDeclaredSize(const QString& path, const QString& name, quint32 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + path.toStdString());
    QByteArray bytes = file.readAll();
    const QByteArray utf8Name = name.toUtf8();
    int patched = 0;
    // Local header: signature, size field at 22, name length at 26, name at 30.
    // Central header: signature, size field at 24, name length at 28, name at 46.
    struct Header {
        QByteArray signature;
        int sizeOffset, nameLengthOffset, nameOffset;
    };
    for (const Header& h : { Header { "PK\x03\x04", 22, 26, 30 }, Header { "PK\x01\x02", 24, 28, 46 } }) {
        for (qsizetype at = bytes.indexOf(h.signature); at >= 0; at = bytes.indexOf(h.signature, at + 4)) {
            // Later matches lie further on, so the name cannot fit there either.
            if (at + h.nameOffset + utf8Name.size() > bytes.size())
                break;
            const quint16 nameLength
                = qFromLittleEndian<quint16>(bytes.constData() + at + h.nameLengthOffset);
            // The signature bytes may also turn up inside entry data or belong to another entry;
            // length and name decide.
            if (nameLength != utf8Name.size() || bytes.mid(at + h.nameOffset, nameLength) != utf8Name)
                continue;
            qToLittleEndian<quint32>(size, bytes.data() + at + h.sizeOffset);
            ++patched;
        }
    }
    if (patched != 2)
        throw std::runtime_error("cannot find both headers of " + name.toStdString());
    file.seek(0);
    file.write(bytes);
}

} // namespace testing_support
