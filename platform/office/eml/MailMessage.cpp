// GMime comes first: its GIO headers use "signals" as a name, which Qt's headers make a keyword.
#include <gmime/gmime.h>

#include "platform/office/eml/MailMessage.h"

#include "platform/files/WholeFileCommit.h"
#include "platform/loader/OutsideLibraries.h"
#include "platform/office/eml/LongHeaderText.h"
#include "platform/office/eml/RawMailScan.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

namespace platform::office {

namespace {

// GMime is loaded with the first mail, not when the office program starts; one that cannot be
// loaded fails the mail in words.
void initGMime()
{
    for (loader::LazyLibrary* library : { &loader::gobject(), &loader::gmime() })
        if (std::string missing; !library->loads(&missing))
            throw MailError(missing);
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <class T> struct GObjectRelease {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectRelease<T>>;

struct GFreeRelease {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeRelease>;

QString fromGText(char* text)
{
    const GText owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}

// What seals an entity: its own type says so (multipart/signed with the protocol its
// Content-Type names, multipart/encrypted, application/pkcs7-mime with its smime-type).
MailSeal sealOf(GMimeObject* object)
{
    if (!object)
        return MailSeal::None;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const char* written = g_mime_object_get_header(object, "Content-Type");
    const QByteArray parameters = QByteArray(written ? written : "").toLower();
    if (g_mime_content_type_is_type(type, "multipart", "signed"))
        return parameters.contains("application/pgp-signature") ? MailSeal::PgpSigned : MailSeal::SmimeSigned;
    if (g_mime_content_type_is_type(type, "multipart", "encrypted"))
        return MailSeal::PgpEncrypted;
    if (g_mime_content_type_is_type(type, "application", "pkcs7-mime")
        || g_mime_content_type_is_type(type, "application", "x-pkcs7-mime"))
        return parameters.contains("signed-data") ? MailSeal::SmimeSigned : MailSeal::SmimeEncrypted;
    return MailSeal::None;
}

// A leaf part of the mail's tree, with the multipart that holds it (none for the message's root),
// whether a multipart/related holds it at any depth, and whether a signature or encryption covers
// it (it is or stands inside a signed or encrypted entity).
struct Leaf {
    GMimeObject* object;
    GMimeMultipart* parent;
    int index;
    bool inRelated = false;
    bool sealed = false;
};

void collectLeaves(GMimeObject* object, GMimeMultipart* parent, int index, std::vector<Leaf>& leaves,
    bool inRelated = false, bool inSealed = false)
{
    if (!object)
        return;
    const bool sealed = inSealed || sealOf(object) != MailSeal::None;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const bool related = inRelated
            || g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart", "related");
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            collectLeaves(g_mime_multipart_get_part(multipart, i), multipart, i, leaves, related, sealed);
        return;
    }
    leaves.push_back({ object, parent, index, inRelated, sealed });
}

// The first signed or encrypted entity of the tree, depth first.
MailSeal firstSealIn(GMimeObject* object)
{
    if (const MailSeal seal = sealOf(object);
        seal != MailSeal::None || !object || !GMIME_IS_MULTIPART(object))
        return seal;
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i)
        if (const MailSeal seal = firstSealIn(g_mime_multipart_get_part(multipart, i));
            seal != MailSeal::None)
            return seal;
    return MailSeal::None;
}

bool isAttachment(GMimeObject* object)
{
    return GMIME_IS_PART(object) && g_mime_part_get_filename(GMIME_PART(object)) != nullptr;
}

bool isBodyOfType(GMimeObject* object, const char* subtype)
{
    if (!GMIME_IS_TEXT_PART(object) || isAttachment(object))
        return false;
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    if (disposition && g_mime_content_disposition_is_attachment(disposition))
        return false;
    return g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", subtype);
}

std::atomic<quint64> gPartsDecoded { 0 };

QByteArray decodedContent(GMimePart* part)
{
    ++gPartsDecoded;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    const GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, stream.get()) < 0)
        throw MailError("an attachment of the mail cannot be decoded");
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// The text in UTF-8 as toUtf8 gives it, held in an array of its very size: toUtf8 sets aside three
// bytes for each character, which for a subject or body of tens of megabytes is as much again as
// the text. Converted a piece at a time, never between the two halves of a surrogate pair, so that
// every piece converts as it does within the whole.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isLowSurrogate() ? 1 : 3;
    return size;
}

QByteArray utf8Of(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(utf8Size(text));
    constexpr qsizetype kPiece = 1 << 16;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate())
            ++length;
        bytes += text.mid(at, length).toUtf8();
        at += length;
    }
    return bytes;
}

GPtr<GMimeTextPart> newHtmlPart(QStringView html)
{
    GPtr<GMimeTextPart> part(g_mime_text_part_new_with_subtype("html"));
    g_mime_text_part_set_text(part.get(), utf8Of(html).constData());
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return part;
}

// What stands inside the body element of an HTML text, or the whole text when it has none.
QString innerBody(const QString& html)
{
    static const QRegularExpression open(
        QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(
        QStringLiteral("</body"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = open.match(html);
    if (!start.hasMatch())
        return html;
    const qsizetype from = start.capturedEnd();
    const QRegularExpressionMatch end = close.match(html, from);
    return html.mid(from, end.hasMatch() ? end.capturedStart() - from : -1);
}

// Names of the headers an object writes, in order (a new message holds empty ones it never writes).
std::vector<QByteArray> headerNames(GMimeObject* object)
{
    std::vector<QByteArray> names;
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        const char* raw = g_mime_header_get_raw_value(header);
        if (raw && *raw)
            names.emplace_back(g_mime_header_get_name(header));
    }
    return names;
}

QByteArray headerValue(GMimeObject* object, const char* name)
{
    const char* value = g_mime_object_get_header(object, name);
    return value ? QByteArray(value) : QByteArray();
}

QByteArray withoutLineEnds(QByteArray bytes)
{
    bytes.replace("\r", "");
    bytes.replace("\n", "");
    return bytes;
}

bool sameText(const char* a, const char* b)
{
    return (a ? std::string_view(a) : std::string_view()) == (b ? std::string_view(b) : std::string_view());
}

QByteArray mimeTypeOf(GMimeObject* object)
{
    const GText type(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object)));
    return type ? QByteArray(type.get()) : QByteArray();
}

// A mail's bytes held by GLib: GMime reads and writes them without a copy of its own.
struct GBytesRelease {
    void operator()(GByteArray* bytes) const
    {
        if (bytes)
            g_byte_array_free(bytes, TRUE);
    }
};
using GBytes = std::unique_ptr<GByteArray, GBytesRelease>;

// A stream over bytes that stay the caller's.
GPtr<GMimeStream> streamOver(GByteArray* bytes)
{
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    return stream;
}

// The headers whose long values are held apart from GMime (see LongHeaderText.h): the subject and
// the address headers, each of which GMime would read whole into objects of its own.
const std::vector<const char*> kHeldHeaders = { "Subject", "From", "Sender", "Reply-To", "To", "Cc", "Bcc" };

} // namespace

struct MailMessage::Parts {
    GPtr<GMimeMessage> message;
    // Lines end as the file ended them (CR LF as mail travels, unless the file had bare LF), so
    // that text parts written back decode to the very bytes they held.
    bool dosLines = true;
    // The parts the system made or wrote the text of: only their line ends may change on writing.
    std::set<const void*> ours;
    // Long header values (see LongHeaderText.h: a subject, a sender's name, a list of recipients),
    // held here while GMime's header of that name holds a stand-in, which stands for the value as
    // long as GMime's header holds it.
    struct HeldHeader {
        QByteArray name;
        QByteArray raw;
        QByteArray standIn;
        mutable std::optional<QString> text;
    };
    std::vector<HeldHeader> held;
    // A mail that holds a signed or encrypted entity keeps its content (from the blank line that
    // ends its header block) as read: GMime writes a part back in its own way, which breaks a
    // signature, and nothing inside such a mail is changed.
    std::optional<QByteArray> sealedContent;

    // A change of the content of a mail that holds a signed or encrypted entity is refused.
    void refuseIfSealed(const char* what) const
    {
        if (sealedContent)
            throw SealedMailError(std::string("the mail is signed or encrypted: ") + what
                + " would break its signature or travel beside its encryption");
    }

    // The held value that GMime's header of that name still stands for.
    const HeldHeader* heldOf(QByteArrayView name) const
    {
        for (const HeldHeader& header : held)
            if (name.compare(header.name, Qt::CaseInsensitive) == 0) {
                const char* value
                    = g_mime_object_get_header(GMIME_OBJECT(message.get()), header.name.constData());
                return value && QByteArrayView(value).trimmed() == header.standIn ? &header : nullptr;
            }
        return nullptr;
    }
    // The text a held header holds, decoded once.
    static const QString& textOf(const HeldHeader& header)
    {
        if (!header.text)
            header.text = decodedHeaderText(header.raw);
        return *header.text;
    }
    // Holds raw as the value of the header name; gives the stand-in GMime's header is to hold. An
    // address header's stand-in is an address, which GMime reads as one.
    const QByteArray& hold(QByteArrayView name, QByteArray raw)
    {
        release(name);
        const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128);
        const bool address = name.compare("Subject", Qt::CaseInsensitive) != 0;
        held.push_back({ name.toByteArray(), std::move(raw),
            address ? "held-" + id + "@tellora.invalid" : "Tellora-held-header-" + id, std::nullopt });
        return held.back().standIn;
    }
    void release(QByteArrayView name)
    {
        std::erase_if(held,
            [&](const HeldHeader& header) { return name.compare(header.name, Qt::CaseInsensitive) == 0; });
    }
    // The mail as GMime wrote it, with each held value in place of its stand-in.
    QByteArray withHeld(const GByteArray& written) const
    {
        const QByteArrayView bytes(reinterpret_cast<const char*>(written.data), qsizetype(written.len));
        std::vector<std::pair<qsizetype, const HeldHeader*>> standing;
        qsizetype size = bytes.size();
        for (const HeldHeader& header : held)
            if (heldOf(header.name) == &header)
                if (const qsizetype at = bytes.indexOf(" " + header.standIn); at >= 0) {
                    standing.emplace_back(at, &header);
                    size += header.raw.size() - 1 - header.standIn.size();
                }
        if (standing.empty())
            return bytes.toByteArray();
        std::sort(standing.begin(), standing.end());
        QByteArray whole;
        whole.reserve(size);
        qsizetype from = 0;
        for (const auto& [at, header] : standing) {
            whole.append(bytes.sliced(from, at - from)).append(header->raw);
            from = at + 1 + header->standIn.size();
        }
        return whole.append(bytes.sliced(from));
    }

    // What the mail's tree gives, worked out once after each change: a mail of tens of thousands
    // of parts is asked for each of them in turn, and walking or decoding the whole tree at every
    // question costs minutes.
    mutable std::optional<std::vector<Leaf>> leafCache;
    mutable std::optional<std::vector<Leaf>> attachmentLeafCache;
    mutable std::optional<std::vector<MailAttachment>> attachmentCache;
    mutable std::optional<QString> htmlCache;
    void forget()
    {
        leafCache.reset();
        attachmentLeafCache.reset();
        attachmentCache.reset();
        htmlCache.reset();
    }

    const std::vector<Leaf>& leaves() const
    {
        if (!leafCache) {
            leafCache.emplace();
            collectLeaves(g_mime_message_get_mime_part(message.get()), nullptr, 0, *leafCache);
        }
        return *leafCache;
    }
    const std::vector<Leaf>& attachmentLeaves() const
    {
        if (!attachmentLeafCache) {
            attachmentLeafCache.emplace();
            for (const Leaf& leaf : leaves())
                if (isAttachment(leaf.object))
                    attachmentLeafCache->push_back(leaf);
        }
        return *attachmentLeafCache;
    }
    const std::vector<MailAttachment>& attachments() const;
    Leaf attachment(int index) const
    {
        const std::vector<Leaf>& found = attachmentLeaves();
        if (index < 1 || index > int(found.size()))
            throw std::out_of_range("no attachment " + std::to_string(index));
        return found[std::size_t(index - 1)];
    }
    std::optional<Leaf> body(const char* subtype) const
    {
        for (const Leaf& leaf : leaves())
            if (isBodyOfType(leaf.object, subtype))
                return leaf;
        return std::nullopt;
    }
    // Puts replacement where leaf stands in the tree (the message's root or a multipart's child).
    void replace(const Leaf& leaf, GMimeObject* replacement)
    {
        forget();
        if (!leaf.parent) {
            g_mime_message_set_mime_part(message.get(), replacement);
            return;
        }
        const GPtr<GMimeObject> old(g_mime_multipart_replace(leaf.parent, leaf.index, replacement));
    }
    // The multipart/mixed at the root, made around the old root when there is none.
    GMimeMultipart* mixedRoot()
    {
        GMimeObject* root = g_mime_message_get_mime_part(message.get());
        if (root && GMIME_IS_MULTIPART(root)
            && g_mime_content_type_is_type(g_mime_object_get_content_type(root), "multipart", "mixed"))
            return GMIME_MULTIPART(root);
        forget(); // the leaves have another parent now
        const GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        if (root)
            g_mime_multipart_add(mixed.get(), root);
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
        return mixed.get();
    }
    QString addressList(GMimeAddressType type) const
    {
        InternetAddressList* list = g_mime_message_get_addresses(message.get(), type);
        return list && internet_address_list_length(list) > 0
            ? fromGText(internet_address_list_to_string(list, nullptr, FALSE))
            : QString();
    }
    // The addresses of a header as the mail holds them: a held one's text as written (decoded).
    QString addresses(GMimeAddressType type, const char* header) const
    {
        if (const HeldHeader* value = heldOf(header))
            return textOf(*value);
        return addressList(type);
    }
    // The list of that type as text holds (parsed as addresses), its header gone when it is empty.
    void setAddressList(GMimeAddressType type, const char* header, const QString& text)
    {
        release(header);
        InternetAddressList* list = g_mime_message_get_addresses(message.get(), type);
        internet_address_list_clear(list);
        if (const GPtr<InternetAddressList> parsed(
                internet_address_list_parse(nullptr, text.toUtf8().constData()));
            parsed)
            internet_address_list_append(list, parsed.get());
        if (internet_address_list_length(list) == 0)
            g_mime_object_remove_header(GMIME_OBJECT(message.get()), header);
    }
    // Whether written (this mail as written and read again) reads as this one in memory: the
    // message's headers and values, and every leaf part's headers, type, file name and decoded
    // bytes (only the line ends of the parts the system wrote itself may differ). Compared part by
    // part, so that a mail of large parts is never held three times over.
    bool readAgainAs(const Parts& written) const
    {
        GMimeObject* root = GMIME_OBJECT(message.get());
        GMimeObject* other = GMIME_OBJECT(written.message.get());
        if (headerNames(root) != headerNames(other)
            || !sameText(
                g_mime_message_get_subject(message.get()), g_mime_message_get_subject(written.message.get()))
            || headerValue(root, "X-Unsent") != headerValue(other, "X-Unsent"))
            return false;
        for (const GMimeAddressType type :
            { GMIME_ADDRESS_TYPE_FROM, GMIME_ADDRESS_TYPE_TO, GMIME_ADDRESS_TYPE_CC })
            if (addressList(type) != written.addressList(type))
                return false;
        const std::vector<Leaf>& held = leaves();
        const std::vector<Leaf>& read = written.leaves();
        if (held.size() != read.size())
            return false;
        for (std::size_t i = 0; i < held.size(); ++i) {
            GMimeObject* a = held[i].object;
            GMimeObject* b = read[i].object;
            if (headerNames(a) != headerNames(b) || mimeTypeOf(a) != mimeTypeOf(b)
                || GMIME_IS_PART(a) != GMIME_IS_PART(b))
                return false;
            if (!GMIME_IS_PART(a))
                continue;
            if (!sameText(g_mime_part_get_filename(GMIME_PART(a)), g_mime_part_get_filename(GMIME_PART(b))))
                return false;
            const QByteArray mine = decodedContent(GMIME_PART(a));
            const QByteArray theirs = decodedContent(GMIME_PART(b));
            if (ours.count(a) > 0 ? withoutLineEnds(mine) != withoutLineEnds(theirs) : mine != theirs)
                return false;
        }
        return true;
    }
    // The mail as it would be written.
    GBytes written() const
    {
        const GPtr<GMimeStream> stream(g_mime_stream_mem_new());
        const std::unique_ptr<GMimeFormatOptions, decltype(&g_mime_format_options_free)> options(
            g_mime_format_options_new(), &g_mime_format_options_free);
        g_mime_format_options_set_newline_format(
            options.get(), dosLines ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
        if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options.get(), stream.get()) < 0)
            throw MailError("the mail cannot be written");
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
        GBytes bytes(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get())));
        if (sealedContent) {
            // The message's own headers as GMime writes them, its content as it was read.
            const qsizetype headers = headerBlockEnd(
                QByteArrayView(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len)));
            g_byte_array_set_size(bytes.get(), guint(headers));
            g_byte_array_append(bytes.get(), reinterpret_cast<const guint8*>(sealedContent->constData()),
                guint(sealedContent->size()));
        }
        return bytes;
    }
};

MailMessage::MailMessage(const QString& path)
    : fParts(std::make_unique<Parts>())
    , fPath(path)
{
    initGMime();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MailError(
            "the mail " + path.toStdString() + " cannot be read: " + file.errorString().toStdString());
    fOnDisk = FileOnDisk::ofOpen(file.handle());
    // Read straight into the bytes the parser keeps (its parts' contents point into them), of
    // their very size: a mail of tens of megabytes is held once, not copied.
    const qint64 size = std::max<qint64>(file.size(), 0);
    auto* data = static_cast<guint8*>(g_try_malloc(gsize(size) + 1));
    const qint64 read = data ? file.read(reinterpret_cast<char*>(data), size) : -1;
    if (read < 0) {
        g_free(data);
        throw MailError(
            "the mail " + path.toStdString() + " cannot be read: " + file.errorString().toStdString());
    }
    GBytes held(g_byte_array_new_take(data, gsize(read)));
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char*>(held->data), qsizetype(read));
    if (partAndHeaderLines(bytes) > kMostPartsAndHeaders)
        throw MailError("the mail " + path.toStdString()
            + " is too large: it holds more parts and header lines than any mail");
    const qsizetype firstEnd = bytes.indexOf('\n');
    fParts->dosLines = firstEnd < 0 || (firstEnd > 0 && bytes[firstEnd - 1] == '\r');
    // A mail of headers alone may end without a line end; its last header gets one, or it would
    // run into the next header written after it.
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.contains("\n\n") && !bytes.contains("\n\r\n"))
        g_byte_array_append(held.get(), reinterpret_cast<const guint8*>(fParts->dosLines ? "\r\n" : "\n"),
            fParts->dosLines ? 2 : 1);
    // Long header values are taken out before GMime reads the mail: GMime reads their stand-ins,
    // and the mail's bytes are held once more without them.
    const QByteArrayView whole(reinterpret_cast<const char*>(held->data), qsizetype(held->len));
    if (const std::vector<LongHeaderValue> values = longHeaderValues(whole, kHeldHeaders); !values.empty()) {
        GBytes shorter(g_byte_array_sized_new(guint(whole.size())));
        qsizetype from = 0;
        for (const LongHeaderValue& value : values) {
            const QByteArray standIn = " "
                + fParts->hold(value.name, whole.sliced(value.from, value.to - value.from).toByteArray());
            g_byte_array_append(shorter.get(), held->data + from, guint(value.from - from));
            g_byte_array_append(
                shorter.get(), reinterpret_cast<const guint8*>(standIn.constData()), guint(standIn.size()));
            from = value.to;
        }
        g_byte_array_append(shorter.get(), held->data + from, guint(whole.size() - from));
        held = std::move(shorter);
    }
    const QByteArray content
        = QByteArray::fromRawData(reinterpret_cast<const char*>(held->data), qsizetype(held->len));
    const qsizetype contentStart = headerBlockEnd(content);
    const GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(held.release()));
    const GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    fParts->message.reset(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!fParts->message || !g_mime_message_get_mime_part(fParts->message.get()))
        throw MailError("the file " + path.toStdString() + " holds no mail");
    for (const Leaf& leaf : fParts->leaves())
        if (leaf.sealed) {
            fParts->sealedContent
                = QByteArray(content.constData() + contentStart, content.size() - contentStart);
            break;
        }
}

MailMessage::MailMessage()
    : fParts(std::make_unique<Parts>())
    , fChanged(true)
{
    initGMime();
    fParts->message.reset(g_mime_message_new(TRUE));
    GMimeObject* message = GMIME_OBJECT(fParts->message.get());
    g_mime_object_set_header(message, "X-Unsent", "1", nullptr);
    setMessageId(QString());
    const GPtr<GMimeTextPart> body = newHtmlPart(QString());
    fParts->ours.insert(body.get());
    g_mime_message_set_mime_part(fParts->message.get(), GMIME_OBJECT(body.get()));
}

MailMessage::~MailMessage() = default;

QByteArray MailMessage::bytes() const
{
    return fParts->withHeld(*fParts->written());
}

void MailMessage::changed()
{
    fChanged = true;
    ++fRevision;
    fParts->forget();
}

quint64 MailMessage::partsDecoded()
{
    return gPartsDecoded.load();
}

void MailMessage::save()
{
    if (fPath.isEmpty())
        throw MailError("the mail has no file yet");
    saveAs(fPath);
}

void MailMessage::saveAs(const QString& path)
{
    const GBytes written = fParts->written();
    // What GMime cannot write back whole (a multipart without a boundary, a header holding a NUL,
    // a bare line feed in a part that must keep its bytes) would be saved in part: the written
    // mail is read again and must read as the one in memory.
    {
        const GPtr<GMimeStream> stream = streamOver(written.get());
        const GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        Parts reread;
        reread.message.reset(g_mime_parser_construct_message(parser.get(), nullptr));
        if (!reread.message || !fParts->readAgainAs(reread))
            throw MailError("the mail " + path.toStdString()
                + " cannot be written: it holds what cannot be written back whole");
    }
    // Held values are put in their stand-ins' places only now: the mail read again above is the one
    // GMime wrote, the held values the bytes this system wrote or read.
    const QByteArray whole = fParts->withHeld(*written);
    QString reason;
    if (!files::saveDocument(path, whole, &reason))
        throw MailError("the mail " + path.toStdString() + " cannot be written: " + reason.toStdString());
    fPath = path;
    fOnDisk = FileOnDisk::of(path);
    fChanged = false;
}

QString MailMessage::messageId() const
{
    const char* id = g_mime_message_get_message_id(fParts->message.get());
    return id ? QString::fromUtf8(id) : QString();
}

void MailMessage::setMessageId(const QString& id)
{
    if (id.isEmpty()) {
        GText made(g_mime_utils_generate_message_id("tellora.localhost"));
        g_mime_message_set_message_id(fParts->message.get(), made.get());
    } else {
        g_mime_message_set_message_id(fParts->message.get(), id.toUtf8().constData());
    }
    changed();
}

QString MailMessage::subject() const
{
    if (const Parts::HeldHeader* held = fParts->heldOf("Subject"))
        return Parts::textOf(*held);
    const char* subject = g_mime_message_get_subject(fParts->message.get());
    return subject ? QString::fromUtf8(subject) : QString();
}

void MailMessage::setSubject(QStringView subject)
{
    if (utf8Size(subject) > kLongHeaderValue) {
        const QByteArray& standIn
            = fParts->hold("Subject", encodedHeaderText(subject, fParts->dosLines ? "\r\n" : "\n"));
        g_mime_message_set_subject(fParts->message.get(), standIn.constData(), "utf-8");
        return changed();
    }
    fParts->release("Subject");
    // Converted whole: the array toUtf8 sets aside for a long subject is larger than malloc ever
    // takes from the heap, and so goes back to the system when it is let go (one of the subject's
    // size would move malloc's bound and leave GMime's copies of the subject in a heap that cannot
    // shrink).
    g_mime_message_set_subject(fParts->message.get(), subject.toUtf8().constData(), "utf-8");
    changed();
}

QString MailMessage::from() const
{
    return fParts->addresses(GMIME_ADDRESS_TYPE_FROM, "From");
}

QString MailMessage::recipients() const
{
    QStringList all;
    for (const QString& list : { to(), cc() })
        if (!list.isEmpty())
            all << list;
    return all.join(QStringLiteral(", "));
}

QString MailMessage::to() const
{
    return fParts->addresses(GMIME_ADDRESS_TYPE_TO, "To");
}

QString MailMessage::cc() const
{
    return fParts->addresses(GMIME_ADDRESS_TYPE_CC, "Cc");
}

void MailMessage::setRecipients(const QString& to)
{
    fParts->setAddressList(GMIME_ADDRESS_TYPE_TO, "To", to);
    changed();
}

void MailMessage::setCc(const QString& cc)
{
    fParts->setAddressList(GMIME_ADDRESS_TYPE_CC, "Cc", cc);
    changed();
}

QString MailMessage::htmlBody() const
{
    if (!fParts->htmlCache) {
        ++gPartsDecoded;
        if (const auto html = fParts->body("html"))
            fParts->htmlCache = fromGText(g_mime_text_part_get_text(GMIME_TEXT_PART(html->object)));
        else if (const auto plain = fParts->body("plain"))
            fParts->htmlCache = QStringLiteral("<pre>")
                + fromGText(g_mime_text_part_get_text(GMIME_TEXT_PART(plain->object))).toHtmlEscaped()
                + QStringLiteral("</pre>");
        else
            fParts->htmlCache = QString();
    }
    return *fParts->htmlCache;
}

void MailMessage::setHtmlBody(QStringView html)
{
    fParts->refuseIfSealed("a new body");
    if (const auto existing = fParts->body("html")) {
        g_mime_text_part_set_text(GMIME_TEXT_PART(existing->object), utf8Of(html).constData());
        fParts->ours.insert(existing->object);
        g_mime_part_set_content_encoding(
            GMIME_PART(existing->object), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
        return changed();
    }
    const GPtr<GMimeTextPart> part = newHtmlPart(html);
    fParts->ours.insert(part.get());
    if (const auto plain = fParts->body("plain")) {
        // The plain text stays as the alternative of readers that show no HTML.
        const GPtr<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
        g_mime_multipart_add(alternative.get(), plain->object);
        g_mime_multipart_add(alternative.get(), GMIME_OBJECT(part.get()));
        fParts->replace(*plain, GMIME_OBJECT(alternative.get()));
        return changed();
    }
    g_mime_multipart_insert(fParts->mixedRoot(), 0, GMIME_OBJECT(part.get()));
    changed();
}

bool MailMessage::sent() const
{
    const char* unsent = g_mime_object_get_header(GMIME_OBJECT(fParts->message.get()), "X-Unsent");
    return !(unsent && QByteArray(unsent).trimmed() == "1");
}

MailSeal MailMessage::seal() const
{
    return firstSealIn(g_mime_message_get_mime_part(fParts->message.get()));
}

std::vector<MailAttachment> MailMessage::attachments() const
{
    return fParts->attachments();
}

int MailMessage::attachmentCount() const
{
    return int(fParts->attachments().size());
}

MailAttachment MailMessage::attachmentAt(int index) const
{
    const std::vector<MailAttachment>& all = fParts->attachments();
    if (index < 1 || index > int(all.size()))
        throw std::out_of_range("no attachment " + std::to_string(index));
    return all[std::size_t(index - 1)];
}

const std::vector<MailAttachment>& MailMessage::Parts::attachments() const
{
    if (!attachmentCache) {
        std::vector<MailAttachment> found;
        for (const Leaf& leaf : attachmentLeaves()) {
            const char* id = g_mime_object_get_content_id(leaf.object);
            found.push_back({ QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(leaf.object))),
                qint64(decodedContent(GMIME_PART(leaf.object)).size()),
                id ? QString::fromUtf8(id) : QString(), leaf.inRelated });
        }
        attachmentCache = std::move(found);
    }
    return *attachmentCache;
}

QByteArray MailMessage::attachmentContent(int index) const
{
    return decodedContent(GMIME_PART(fParts->attachment(index).object));
}

void MailMessage::saveAttachment(int index, const QString& path) const
{
    const QByteArray content = attachmentContent(index);
    QString reason;
    if (!files::saveDocument(path, content, &reason))
        throw MailError(
            "the attachment cannot be saved as " + path.toStdString() + ": " + reason.toStdString());
}

int MailMessage::addAttachment(const QString& source, int position, const QString& displayName)
{
    fParts->refuseIfSealed("an attachment put in");
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw MailError(
            "the file " + source.toStdString() + " cannot be attached: " + file.errorString().toStdString());
    const QByteArray content = file.readAll();
    const QString name = displayName.isEmpty() ? QFileInfo(source).fileName() : displayName;

    const QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    const QByteArray media = type.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray subtype = type.section(QLatin1Char('/'), 1).toUtf8();
    const GPtr<GMimePart> part(g_mime_part_new_with_type(media.constData(), subtype.constData()));
    const GPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(content.constData(), std::size_t(content.size())));
    const GPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), wrapper.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part.get(), name.toUtf8().constData());

    // The file goes into the mail's top-level multipart/mixed, whatever the body's structure: a
    // part put inside the body's multipart/related or one of its alternatives would be an inline
    // picture of the HTML, or missing for readers that show the other alternative. It stands in
    // front of the first top-level attachment from position on, or after the last part.
    GMimeMultipart* mixed = fParts->mixedRoot();
    const std::vector<Leaf>& existing = fParts->attachmentLeaves();
    int landed = 1;
    int at = g_mime_multipart_get_count(mixed);
    for (const Leaf& leaf : existing) {
        if (leaf.parent == mixed && landed >= position) {
            at = leaf.index;
            break;
        }
        ++landed;
    }
    g_mime_multipart_insert(mixed, at, GMIME_OBJECT(part.get()));
    changed();
    return landed;
}

void MailMessage::deleteAttachment(int index)
{
    fParts->refuseIfSealed("an attachment taken out");
    const Leaf leaf = fParts->attachment(index);
    if (leaf.parent) {
        const GPtr<GMimeObject> removed(g_mime_multipart_remove_at(leaf.parent, leaf.index));
    } else {
        // The mail was nothing but that attachment: what is left is an empty text.
        const GPtr<GMimeTextPart> empty(g_mime_text_part_new_with_subtype("plain"));
        g_mime_text_part_set_text(empty.get(), "");
        fParts->ours.insert(empty.get());
        g_mime_message_set_mime_part(fParts->message.get(), GMIME_OBJECT(empty.get()));
    }
    changed();
}

std::unique_ptr<MailMessage> MailMessage::replyAll() const
{
    auto reply = std::make_unique<MailMessage>();
    const QString subject = this->subject();
    reply->setSubject(subject.startsWith(QLatin1String("RE:"), Qt::CaseInsensitive)
            ? subject
            : QStringLiteral("RE: ") + subject);
    QStringList addressed;
    for (const QString& list : { from(), to() })
        if (!list.isEmpty())
            addressed << list;
    reply->setRecipients(addressed.join(QStringLiteral(", ")));
    reply->setCc(cc());
    if (const char* id = g_mime_message_get_message_id(fParts->message.get()))
        g_mime_object_set_header(GMIME_OBJECT(reply->fParts->message.get()), "In-Reply-To",
            (QByteArray("<") + id + ">").constData(), nullptr);
    reply->setHtmlBody(QStringLiteral("<html><body><p></p><blockquote>") + innerBody(htmlBody())
        + QStringLiteral("</blockquote></body></html>"));
    return reply;
}

QString attachmentFileName(const QString& sentName)
{
    QString name = sentName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("attachment") : name;
}

} // namespace platform::office
