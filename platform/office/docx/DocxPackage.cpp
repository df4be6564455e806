#include "platform/office/docx/DocxPackage.h"

#include "platform/files/WholeFileCommit.h"
#include "platform/loader/OutsideLibraries.h"

#include <QFile>
#include <algorithm>
#include <utility>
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

// The most any one part may inflate to. The largest parts real documents hold are a voice
// comment's: its fields carry the whole sound as Base64 text of Base64 text, 16/9 of the sound's
// size. An hour recorded at 48 kbit/s (21.6 MB) takes 38 MB that way, ten minutes of uncompressed
// 22 kHz sound 47 MB; a word processor's own parts stay far below. A part past this is a
// compressed bomb, refused before it costs the memory and minutes of inflating it whole.
constexpr zip_uint64_t kLargestPart = 48u << 20;

// The most elements (with comments and processing instructions) any one part may hold. Each
// costs the reader about a hundred bytes however few bytes it is written in, and the office
// program's text view several times that: an empty paragraph is six bytes of XML, and 48 MB of
// them deflate to 74 KB. A thousand-page document holds about half a million; a part past this
// costs more memory and time than any real document needs, and is refused before it is parsed.
constexpr std::size_t kMostElements = 1'000'000;

// The most attributes any one part may hold. Each costs the reader about forty bytes however few
// bytes it is written in (`a=""` is five), and a reader looking for one attribute of an element
// walks all the element holds: a part of 23 MB of them deflates to 70 KB and cost the office
// program minutes and most of a GB. A word processor writes two or three attributes an element;
// a thousand-page document holds about a million and a half.
constexpr std::size_t kMostAttributes = 2'000'000;

// What one document may cost as a whole: every part read counts, the ones read when it is opened
// and the ones read later. A document's parts beside its main story (comments, footnotes,
// relationships, content types, a workbook's sheets) stay small in real documents; four parts
// each just under the bound of one, or sixteen sheets of a million empty rows, cost the office
// program gigabytes. A main story of a million empty paragraphs alone costs the office program's
// text view over half a GB, so the other parts together may add a quarter of that. Every part
// read also costs a tree of its own however little it holds, which counts as a thousand
// elements: a thousand empty sheets are no cheaper than their elements say. The bytes of all parts
// together may be twice those of the largest part (two recordings of an hour). Past any of these
// the document is refused as too large.
constexpr std::size_t kMostDocumentElements = 1'250'000;
constexpr std::size_t kElementsPerPart = 1'000;
constexpr zip_uint64_t kLargestDocument = 96u << 20;
// The attributes of all parts together, their text counted with the bytes: a document's parts
// beside its main story add a quarter of what one part may hold, as with elements.
constexpr std::size_t kMostDocumentAttributes = 2'500'000;

[[noreturn]] void fail(const QString& path, const std::string& what)
{
    throw DocxError(path.toStdString() + ": " + what);
}

// A compound file (the container of the office programs' binary formats) instead of a zip
// package: a package encrypted with a password is one, holding the encrypted package as a stream,
// and so is a document of the older binary formats given a new name.
void refuseCompoundFile(const QByteArray& bytes, const QString& path)
{
    static const QByteArray kCompoundSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
    if (!bytes.startsWith(kCompoundSignature))
        return;
    // The stream names stand in the file's directory in UTF-16.
    QByteArray encrypted;
    for (const char c : std::string_view("EncryptedPackage"))
        encrypted.append(c).append('\0');
    if (bytes.contains(encrypted))
        throw DocxProtectedError(path.toStdString()
            + ": the document is protected with a password (its package is encrypted); open it in the "
              "office program that protected it and save a copy without the password");
    fail(path, "a document of the older binary format, not an Office Open XML package");
}

// An archive over bytes held in memory; the bytes must outlive it.
Archive openArchive(const QByteArray& bytes, const QString& path)
{
    refuseCompoundFile(bytes, path);
    // libzip is loaded with the first document, not when the program starts.
    if (std::string missing; !platform::loader::libzip().loads(&missing))
        fail(path, missing);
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

// What a part's markup costs the reader beside its bytes.
struct MarkupCount {
    std::size_t elements = 0;
    std::size_t attributes = 0;
};

// Counts the elements (with comments and processing instructions) and the attributes of a part's
// text, refusing the part once either passes the bound of one part. An attribute stands in a
// start tag as a name, '=' and a quoted value, which may hold '>' and '=' of its own.
MarkupCount countMarkup(const std::string& data, const std::string& name, const QString& path)
{
    MarkupCount count;
    const std::size_t size = data.size();
    for (std::size_t at = data.find('<'); at != std::string::npos; at = data.find('<', at + 1)) {
        if (at + 1 < size && data[at + 1] == '/')
            continue;
        if (++count.elements > kMostElements)
            fail(path, "the part " + name + " is too large (more than a million elements)");
        if (at + 1 < size && (data[at + 1] == '!' || data[at + 1] == '?'))
            continue;
        for (++at; at < size && data[at] != '>' && data[at] != '<'; ++at) {
            if (data[at] == '"' || data[at] == '\'') {
                at = data.find(data[at], at + 1);
                if (at == std::string::npos)
                    return count;
            } else if (data[at] == '=' && ++count.attributes > kMostAttributes)
                fail(path, "the part " + name + " is too large (more than two million attributes)");
        }
        if (at >= size)
            break;
        if (data[at] == '<')
            --at; // a '<' the tag did not close before starts the next one
    }
    return count;
}

// The part's text; count is what its markup holds.
std::string readEntry(zip_t* archive, const std::string& name, const QString& path, MarkupCount& count)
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
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, &zip_fclose);
    // The claim can lie: the data is read in pieces and given up once it passes what was claimed
    // (and so the limit), never inflated whole first.
    std::string data;
    data.reserve(size_t(stat.size));
    char piece[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file, piece, sizeof piece);
        if (got < 0)
            fail(path, "the part " + name + " is damaged");
        if (got == 0)
            break;
        if (data.size() + zip_uint64_t(got) > kLargestPart)
            fail(path, "the part " + name + " is too large");
        if (data.size() + zip_uint64_t(got) > stat.size)
            fail(path, "the part " + name + " is damaged");
        data.append(piece, size_t(got));
    }
    if (data.size() != stat.size)
        fail(path, "the part " + name + " is damaged");
    count = countMarkup(data, name, path);
    return data;
}

// The main document part: the target of the package relationship of type officeDocument, as
// the package's own relationships (_rels/.rels) name it.
std::string mainPartOf(const std::string& text, const QString& path)
{
    pugi::xml_document rels;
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

// Whitespace-only text is content (a w:t of one space), so it is kept.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

// A part's text as written. XML reads a CR written as it is as a line feed, so every CR of a text
// is written as a character reference and reads back as the CR it was.
std::string serialized(const pugi::xml_document& part)
{
    struct StringWriter : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override
        {
            const char* bytes = static_cast<const char*>(data);
            for (size_t i = 0; i < size; ++i) {
                if (bytes[i] == '\r')
                    text.append("&#13;");
                else
                    text.push_back(bytes[i]);
            }
        }
    } writer;
    part.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.text);
}

} // namespace

DocxPackage::DocxPackage(const QString& path, const char* mainRoot)
    : fPath(path)
    , fMainPartAlwaysWritten(std::string_view(mainRoot) == "w:document")
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, "cannot be read (" + file.errorString().toStdString() + ")");
    fOnDisk = FileOnDisk::ofOpen(file.handle());
    fOriginal = file.readAll();
    fArchive.reset(openArchive(fOriginal, path).release());
    fMainPartName = mainPartOf(readPart("_rels/.rels"), path);
    const std::string text = readPart(fMainPartName);
    const pugi::xml_parse_result parsed = fMainPart.load_buffer(text.data(), text.size(), kParseFlags);
    if (!parsed)
        fail(path, fMainPartName + " is not well-formed XML (" + parsed.description() + ")");
    if (!fMainPart.child(mainRoot))
        fail(path, fMainPartName + " is no " + mainRoot + " part");
    if (std::string_view(mainRoot) == "w:document" && !fMainPart.child("w:document").child("w:body"))
        fail(path, fMainPartName + " holds no document body");
    const zip_int64_t count = zip_get_num_entries(fArchive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        fOriginalNames.emplace_back(zip_get_name(fArchive.get(), zip_uint64_t(i), 0));
}

void DocxPackage::ArchiveRelease::operator()(zip_t* archive) const
{
    zip_discard(archive);
}

std::string DocxPackage::readPart(const std::string& name)
{
    MarkupCount count;
    std::string text = readEntry(fArchive.get(), name, fPath, count);
    fElementsRead += count.elements + kElementsPerPart;
    fAttributesRead += count.attributes;
    fBytesRead += text.size();
    if (fElementsRead > kMostDocumentElements)
        fail(fPath, "the document is too large: its parts hold more than 1,250,000 elements in all");
    if (fAttributesRead > kMostDocumentAttributes)
        fail(fPath, "the document is too large: its parts hold more than 2,500,000 attributes in all");
    if (fBytesRead > kLargestDocument)
        fail(fPath, "the document is too large: its parts hold more than 96 MB in all");
    return text;
}

bool DocxPackage::hasEntry(const std::string& name) const
{
    if (name == fMainPartName || fXmlParts.count(name) || fPutEntries.count(name))
        return true;
    return !fRemoved.count(name)
        && std::find(fOriginalNames.begin(), fOriginalNames.end(), name) != fOriginalNames.end();
}

pugi::xml_document* DocxPackage::xmlPart(const std::string& name)
{
    if (name == fMainPartName)
        return &fMainPart;
    if (const auto held = fXmlParts.find(name); held != fXmlParts.end())
        return held->second.get();
    if (!hasEntry(name))
        return nullptr;
    const std::string text = readPart(name);
    auto part = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed = part->load_buffer(text.data(), text.size(), kParseFlags);
    if (!parsed)
        fail(fPath, name + " is not well-formed XML (" + parsed.description() + ")");
    return fXmlParts.emplace(name, std::move(part)).first->second.get();
}

pugi::xml_document& DocxPackage::newXmlPart(const std::string& name)
{
    auto part = std::make_unique<pugi::xml_document>();
    pugi::xml_node declaration = part->append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    pugi::xml_document& made = *(fXmlParts[name] = std::move(part));
    fPutEntries.erase(name);
    markChanged(name);
    return made;
}

void DocxPackage::markChanged(const std::string& name)
{
    fChangedParts[name] = true;
    fRemoved.erase(name);
    if (std::find(fOriginalNames.begin(), fOriginalNames.end(), name) == fOriginalNames.end()
        && std::find(fAddedOrder.begin(), fAddedOrder.end(), name) == fAddedOrder.end())
        fAddedOrder.push_back(name);
}

void DocxPackage::putEntry(const std::string& name, const QByteArray& bytes)
{
    fXmlParts.erase(name);
    fChangedParts.erase(name);
    fPutEntries[name] = bytes;
    fRemoved.erase(name);
    if (std::find(fOriginalNames.begin(), fOriginalNames.end(), name) == fOriginalNames.end()
        && std::find(fAddedOrder.begin(), fAddedOrder.end(), name) == fAddedOrder.end())
        fAddedOrder.push_back(name);
}

std::vector<std::string> DocxPackage::entryNames() const
{
    std::vector<std::string> names;
    for (const std::string& name : fOriginalNames)
        if (!fRemoved.count(name))
            names.push_back(name);
    names.insert(names.end(), fAddedOrder.begin(), fAddedOrder.end());
    return names;
}

void DocxPackage::removeEntry(const std::string& name)
{
    fXmlParts.erase(name);
    fChangedParts.erase(name);
    fPutEntries.erase(name);
    fAddedOrder.erase(std::remove(fAddedOrder.begin(), fAddedOrder.end(), name), fAddedOrder.end());
    fRemoved[name] = true;
}

std::string resolveTarget(const std::string& part, const std::string& target)
{
    std::vector<std::string> segments;
    std::string path = target;
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    else if (const size_t slash = part.rfind('/'); slash != std::string::npos)
        path = part.substr(0, slash + 1) + path;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".")
            segments.push_back(segment);
        start = end + 1;
    }
    std::string joined;
    for (const std::string& segment : segments)
        joined += (joined.empty() ? "" : "/") + segment;
    return joined;
}

bool isOn(pugi::xml_attribute attribute)
{
    if (!attribute)
        return false;
    const QByteArray value = QByteArray(attribute.value()).trimmed().toLower();
    return value != "0" && value != "false" && value != "off";
}

void removeNode(pugi::xml_node node)
{
    if (!node || !node.parent())
        return;
    pugi::xml_node current = node;
    for (;;) {
        while (current.first_child())
            current = current.first_child();
        if (current == node)
            break;
        pugi::xml_node parent = current.parent();
        parent.remove_child(current);
        current = parent;
    }
    node.parent().remove_child(node);
}

void declareDefaultType(DocxPackage& package, const char* extension, const char* contentType)
{
    pugi::xml_document* types = package.xmlPart("[Content_Types].xml");
    if (!types)
        return;
    pugi::xml_node root = types->child("Types");
    for (const pugi::xml_node kind : root.children("Default"))
        if (QString::fromUtf8(kind.attribute("Extension").value())
                .compare(QLatin1String(extension), Qt::CaseInsensitive)
            == 0)
            return;
    pugi::xml_node kind = root.prepend_child("Default");
    kind.append_attribute("Extension") = extension;
    kind.append_attribute("ContentType") = contentType;
    package.markChanged("[Content_Types].xml");
}

std::optional<std::string> relationshipsSource(const std::string& entry)
{
    const std::string_view folder = "_rels/";
    const std::string_view suffix = ".rels";
    const size_t slash = entry.rfind('/');
    if (slash == std::string::npos || slash + 1 < folder.size() || !entry.ends_with(suffix))
        return std::nullopt;
    const size_t folderStart = slash + 1 - folder.size();
    if (entry.compare(folderStart, folder.size(), folder) != 0
        || (folderStart > 0 && entry[folderStart - 1] != '/'))
        return std::nullopt;
    const std::string name = entry.substr(slash + 1, entry.size() - slash - 1 - suffix.size());
    return entry.substr(0, folderStart) + name;
}

DocxPackage::~DocxPackage() = default;

void DocxPackage::saveAs(const QString& path)
{
    const QString previous = std::exchange(fPath, path);
    try {
        write(path);
    } catch (...) {
        fPath = previous;
        throw;
    }
}

void DocxPackage::write(const QString& path)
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

    // Texts of the parts written from their trees; they must outlive the archive's close.
    std::map<std::string, std::string> texts;
    if (fMainPartAlwaysWritten)
        texts[fMainPartName] = serialized(fMainPart);
    for (const auto& [name, changed] : fChangedParts)
        if (changed && fXmlParts.count(name))
            texts[name] = serialized(*fXmlParts.at(name));
        else if (changed && name == fMainPartName)
            texts[name] = serialized(fMainPart);

    auto addEntry = [&](const std::string& name, zip_int64_t originalIndex) {
        zip_source_t* entry = nullptr;
        bool compress = true;
        if (const auto text = texts.find(name); text != texts.end())
            entry = zip_source_buffer(written.get(), text->second.data(), text->second.size(), 0);
        else if (const auto put = fPutEntries.find(name); put != fPutEntries.end())
            entry = zip_source_buffer(
                written.get(), put->second.constData(), zip_uint64_t(put->second.size()), 0);
        else {
            entry = zip_source_zip(written.get(), original.get(), zip_uint64_t(originalIndex), 0, 0, -1);
            compress = false;
        }
        const zip_int64_t index
            = entry ? zip_file_add(written.get(), name.c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(entry);
            fail(path, "cannot copy the part " + name + " (" + zip_strerror(written.get()) + ")");
        }
        if (originalIndex >= 0) {
            zip_stat_t stat;
            zip_stat_index(original.get(), zip_uint64_t(originalIndex), 0, &stat);
            if (stat.valid & ZIP_STAT_MTIME)
                zip_file_set_mtime(written.get(), zip_uint64_t(index), stat.mtime, 0);
        }
        if (compress)
            zip_set_file_compression(written.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    };
    const zip_int64_t count = zip_get_num_entries(original.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(original.get(), zip_uint64_t(i), 0);
        if (!fRemoved.count(name))
            addEntry(name, i);
    }
    for (const std::string& name : fAddedOrder)
        addEntry(name, -1);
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

    QString reason;
    if (!files::saveDocument(path, bytes, &reason))
        fail(path, "cannot be written (" + reason.toStdString() + ")");
    if (path == fPath)
        fOnDisk = FileOnDisk::of(path);
}

} // namespace platform::office
