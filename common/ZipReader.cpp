#include "common/ZipReader.h"

#include "common/EInOutError.h"
#include "common/Translation.h"

#include <QFile>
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

} // namespace

void ZipReader::Closer::operator()(zip* archive) const
{
    // Read-only: discarding never writes the archive back.
    zip_discard(archive);
}

ZipReader::ZipReader(const QString& path)
    : fFileName(path)
{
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
    const QByteArray utf8Name = name.toUtf8();
    const zip_int64_t index = zip_name_locate(fArchive.get(), utf8Name.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw EInOutError(translate("The archive %1 has no entry %2").arg(fFileName, name));

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(fArchive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE))
        throw EInOutError(translate("Cannot read the entry %1 of %2").arg(name, fFileName));
    if (stat.size > static_cast<zip_uint64_t>(sizeLimit))
        throw EInOutError(translate("The entry %1 of %2 is too large").arg(name, fFileName));

    EntryFile entry { zip_fopen_index(fArchive.get(), static_cast<zip_uint64_t>(index), 0) };
    if (!entry.file)
        throw EInOutError(translate("Cannot read the entry %1 of %2: %3")
                              .arg(name, fFileName, QString::fromUtf8(zip_strerror(fArchive.get()))));

    // One byte more than stored tells an entry that inflates past its stored size.
    const qint64 declared = static_cast<qint64>(stat.size);
    QByteArray data(declared + 1, Qt::Uninitialized);
    qint64 received = 0;
    while (received < data.size()) {
        const zip_int64_t n = zip_fread(
            entry.file, data.data() + received, static_cast<zip_uint64_t>(data.size() - received));
        if (n < 0)
            throw EInOutError(translate("Cannot read the entry %1 of %2: %3")
                                  .arg(name, fFileName, QString::fromUtf8(zip_file_strerror(entry.file))));
        if (n == 0)
            break;
        received += n;
    }
    if (received > declared)
        throw EInOutError(translate("The entry %1 of %2 is larger than it claims").arg(name, fFileName));
    if (received < declared)
        throw EInOutError(translate("The entry %1 of %2 is truncated").arg(name, fFileName));
    data.truncate(declared);
    return data;
}

} // namespace tellora
