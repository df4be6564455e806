#include "platform/office/docx/DocxPackage.h"

#include "platform/files/WholeFileCommit.h"

#include <QFile>
#include <QSaveFile>
#include <zip.h>

namespace platform::office {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFreer>;

constexpr zip_uint64_t kLargestPart = 256u << 20;

[[noreturn]] void fail(const QString& path, const std::string& what)
{
    throw DocxError(path.toStdString() + ": " + what);
}

// An archive over bytes held in memory; the bytes must outlive it.
Archive openArchive(const QByteArray& bytes, const QString& path)
{
    zip_error_t error;
    zip_error_init(&error);
    Source source(zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error));
    if (!source) {
        zip_error_fini(&error);
        fail(path, "out of memory");
    }
    Archive archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(path, "not a zip package (" + reason + ")");
    }
    source.release(); // the archive owns it now
    zip_error_fini(&error);
    return archive;
}

std::string readEntry(zip_t* archive, const std::string& name, const QString& path)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0)
        fail(path, "the package has no part " + name);
    // The size is what the archive claims; a document's text is far below this.
    if (stat.size > kLargestPart)
        fail(path, "the part " + name + " is too large");
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file)
        fail(path, "the part " + name + " cannot be read (" + zip_strerror(archive) + ")");
    std::string data(stat.size, '\0');
    const zip_int64_t got = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != stat.size)
        fail(path, "the part " + name + " is damaged");
    return data;
}

// The main document part: the target of the package relationship of type officeDocument.
std::string mainPartOf(zip_t* archive, const QString& path)
{
    pugi::xml_document rels;
    const std::string text = readEntry(archive, "_rels/.rels", path);
    if (!rels.load_buffer(text.data(), text.size()))
        fail(path, "_rels/.rels is not well-formed XML");
    for (const pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
        const std::string type = rel.attribute("Type").value();
        const std::string suffix = "/officeDocument";
        if (type.size() > suffix.size()
            && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0) {
            std::string target = rel.attribute("Target").value();
            while (!target.empty() && target.front() == '/')
                target.erase(0, 1);
            if (!target.empty())
                return target;
        }
    }
    fail(path, "the package has no main document part");
}

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

} // namespace

DocxPackage::DocxPackage(const QString& path)
    : fPath(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, "cannot be read (" + file.errorString().toStdString() + ")");
    fOriginal = file.readAll();
    const Archive archive = openArchive(fOriginal, path);
    fMainPartName = mainPartOf(archive.get(), path);
    const std::string text = readEntry(archive.get(), fMainPartName, path);
    const pugi::xml_parse_result parsed = fMainPart.load_buffer(text.data(), text.size(), kParseFlags);
    if (!parsed)
        fail(path, fMainPartName + " is not well-formed XML (" + parsed.description() + ")");
    if (!fMainPart.child("w:document").child("w:body"))
        fail(path, fMainPartName + " holds no document body");
}

DocxPackage::~DocxPackage() = default;

void DocxPackage::write(const QString& path) const
{
    const Archive original = openArchive(fOriginal, fPath);

    zip_error_t error;
    zip_error_init(&error);
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer)
        fail(path, "out of memory");
    zip_source_keep(buffer.get()); // the bytes are read back after the archive is closed
    zip_error_init(&error);
    Archive written(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!written) {
        zip_source_free(buffer.get());
        fail(path, "cannot make the package");
    }

    struct StringWriter : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override
        {
            text.append(static_cast<const char*>(data), size);
        }
    } mainText;
    fMainPart.save(mainText, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);

    const zip_int64_t count = zip_get_num_entries(original.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(original.get(), zip_uint64_t(i), 0);
        zip_stat_t stat;
        zip_stat_index(original.get(), zip_uint64_t(i), 0, &stat);
        zip_source_t* entry = name == fMainPartName
            ? zip_source_buffer(written.get(), mainText.text.data(), mainText.text.size(), 0)
            : zip_source_zip(written.get(), original.get(), zip_uint64_t(i), 0, 0, -1);
        const zip_int64_t index = entry ? zip_file_add(written.get(), name, entry, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(entry);
            fail(
                path, std::string("cannot copy the part ") + name + " (" + zip_strerror(written.get()) + ")");
        }
        if (stat.valid & ZIP_STAT_MTIME)
            zip_file_set_mtime(written.get(), zip_uint64_t(index), stat.mtime, 0);
        if (name == fMainPartName)
            zip_set_file_compression(written.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(written.get()) != 0)
        fail(path, std::string("cannot make the package (") + zip_strerror(written.get()) + ")");
    written.release();

    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer.get(), &stat) == 0 && zip_source_open(buffer.get()) == 0) {
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), stat.size);
        zip_source_close(buffer.get());
        if (got != zip_int64_t(stat.size))
            bytes.clear();
    }
    zip_source_free(buffer.get());
    buffer.release();
    if (bytes.isEmpty())
        fail(path, "cannot make the package");

    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !files::commitWhole(file, &reason))
        fail(path,
            "cannot be written (" + (reason.isEmpty() ? file.errorString() : reason).toStdString() + ")");
}

} // namespace platform::office
