/*
 * Builds an archive in two stages through libzip: the constructor opens it over a file target, and
 * the adding methods only register sources. close then has libzip read those sources and write the
 * result. Until then fData and fSources keep alive what the registered sources point into, so a
 * failed add must take back both its source and the matching list element. Once close has run,
 * fArchive is null and further adding throws.
 */
#include "common/ZipWriter.h"

#include "common/EInOutError.h"
#include "common/Translation.h"
#include "common/ZipFileTarget.h"
#include "platform/loader/OutsideLibraries.h"

#include <QFile>
#include <zip.h>

namespace tellora {

namespace {

// The text belongs to the archive's error state, so it is copied into a QString and must be
// fetched before the archive is closed or discarded.
QString archiveErrorText(zip* archive)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

} // namespace

void ZipWriter::Discarder::operator()(zip* archive) const
{
    zip_discard(archive);
}

ZipWriter::ZipWriter(const QString& path)
    : fFileName(path)
{
    // libzip is loaded with the first archive; one that cannot be loaded fails the archive in words.
    if (std::string missing; !platform::loader::libzip().loads(&missing))
        throw EInOutError(
            translate("Cannot create the archive %1: %2").arg(path, QString::fromStdString(missing)));
    QString reason;
    zip_source_t* target = zip_file_target::create(path, &reason);
    if (!target)
        throw EInOutError(translate("Cannot create the archive %1: %2").arg(path, reason));
    zip_error_t error;
    zip_error_init(&error);
    // The source passes to the archive only on success; on failure it is still ours and is freed
    // below, after the reason has been copied out of the error.
    zip* archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_source_free(target);
        throw EInOutError(translate("Cannot create the archive %1: %2").arg(path, reason));
    }
    zip_error_fini(&error);
    fArchive.reset(archive);
}

// Members go in reverse order of declaration, so fArchive is discarded before the fSources its
// entries refer to.
ZipWriter::~ZipWriter() = default;

void ZipWriter::add(const QString& name, const QByteArray& data)
{
    if (!fArchive)
        throw EInOutError(translate("The archive %1 is closed").arg(fFileName));
    if (name.isEmpty())
        throw EInOutError(translate("An entry of the archive %1 has no name").arg(fFileName));
    // A list never moves its elements, so the pointer given to libzip stays valid as more entries
    // follow; the final 0 tells libzip not to free the bytes.
    const QByteArray& kept = fData.emplace_back(data);
    zip_source_t* source
        = zip_source_buffer(fArchive.get(), kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
    if (!source) {
        fData.pop_back();
        throw EInOutError(translate("Cannot add %1 to the archive %2: %3")
                              .arg(name, fFileName, archiveErrorText(fArchive.get())));
    }
    // Without ZIP_FL_OVERWRITE a name already in the archive gives -1, and the source stays ours
    // to free, before the bytes it points to.
    const zip_int64_t index
        = zip_file_add(fArchive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fData.pop_back();
        throw EInOutError(translate("Cannot add %1 to the archive %2: %3")
                              .arg(name, fFileName, archiveErrorText(fArchive.get())));
    }
    zip_set_file_compression(fArchive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

void ZipWriter::addEntryOf(const QString& name, const QString& archivePath, const QString& entryName)
{
    if (!fArchive)
        throw EInOutError(translate("The archive %1 is closed").arg(fFileName));
    if (name.isEmpty())
        throw EInOutError(translate("An entry of the archive %1 has no name").arg(fFileName));
    const auto refused = [&](const QString& reason) {
        return EInOutError(translate("Cannot add %1 to the archive %2: %3").arg(name, fFileName, reason));
    };
    int code = 0;
    zip* from = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!from) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw refused(reason);
    }
    zip* source = fSources.emplace_back(from).get();
    const zip_int64_t at = zip_name_locate(source, entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    // Start 0 with length -1 takes the entry from its first byte to its end.
    zip_source_t* entry
        = at < 0 ? nullptr : zip_source_zip(fArchive.get(), source, static_cast<zip_uint64_t>(at), 0, 0, -1);
    if (!entry) {
        // A failed lookup leaves its error in the archive read from, a refused source in the one
        // being written. The text is taken before pop_back discards the former.
        const QString reason = archiveErrorText(at < 0 ? source : fArchive.get());
        fSources.pop_back();
        throw refused(reason);
    }
    const zip_int64_t index
        = zip_file_add(fArchive.get(), name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        fSources.pop_back();
        throw refused(archiveErrorText(fArchive.get()));
    }
    zip_set_file_compression(fArchive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

void ZipWriter::close()
{
    if (!fArchive)
        return;
    // A failed zip_close leaves the archive open, so it still has to be discarded. A second close
    // returns silently, even after a failure.
    if (zip_close(fArchive.get()) != 0) {
        const QString reason = archiveErrorText(fArchive.get());
        fArchive.reset(); // discards
        fData.clear();
        fSources.clear();
        throw EInOutError(translate("Cannot write the archive %1: %2").arg(fFileName, reason));
    }
    (void)fArchive.release(); // zip_close freed it
    fData.clear();
    fSources.clear();
}

} // namespace tellora
