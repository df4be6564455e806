#pragma once

// A mail file read by GMime on its own, not through the mail program's model: what another mail
// program would find in it.
// GMime's GIO headers use "signals" as a name, which Qt's headers make a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace office_testing {

// One leaf part of a mail: its type ("image/png"), file name, Content-ID and decoded bytes.
struct MailPart {
    QByteArray type;
    QString fileName;
    QString contentId;
    QByteArray content;
    bool operator==(const MailPart&) const = default;
};

namespace detail {

inline void collectParts(GMimeObject* object, std::vector<MailPart>& parts)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            collectParts(g_mime_multipart_get_part(multipart, i), parts);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    MailPart part;
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
    part.type = type;
    g_free(type);
    const char* name = g_mime_part_get_filename(GMIME_PART(object));
    part.fileName = name ? QString::fromUtf8(name) : QString();
    const char* id = g_mime_object_get_content_id(object);
    part.contentId = id ? QString::fromUtf8(id) : QString();
    if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object))) {
        GMimeStream* stream = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, stream);
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
        part.content = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
        g_object_unref(stream);
    }
    parts.push_back(part);
}

} // namespace detail

// The mail at path as GMime reads it on its own: read is handed its message (null when the file
// cannot be read or holds no mail) and answers what is wanted of it.
template <class Read> auto readByGMime(const QString& path, Read&& read)
{
    g_mime_init();
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), std::size_t(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    auto answer = read(message);
    if (message)
        g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return answer;
}

// Every leaf part of the mail in the order it stands in the file; none when it holds no mail.
inline std::vector<MailPart> mailParts(const QString& path)
{
    return readByGMime(path, [](GMimeMessage* message) {
        std::vector<MailPart> parts;
        if (message)
            detail::collectParts(g_mime_message_get_mime_part(message), parts);
        return parts;
    });
}

} // namespace office_testing
