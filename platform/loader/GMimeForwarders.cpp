// The functions of GMime the mail program's stand-in calls, and of GObject, on which GMime's
// objects stand, each forwarding to the library's own, found on its first call (see
// LazyLibrary.h): a program that opens no mail never maps GMime and what it brings.

#include "platform/loader/Forwarding.h"
#include "platform/loader/OutsideLibraries.h"

#include <gmime/gmime.h>

// Each line defines an accessor holding one LazyLibrary in a function-local static; calling the
// accessor opens nothing, only a lookup through it does. The macro opens namespace
// platform::loader itself, so it has to stand at global scope, outside the extern "C" block. The
// last two arguments become the words of a failure: "GMime, which reads and writes mails, cannot
// be loaded: ...". GMime and GObject load independently, yet share one GObject in the process:
// dlopen on a soname that is already mapped, here as a dependency of GMime, returns that same
// copy, so types registered by GMime are known to the GObject functions forwarded below.
TELLORA_LAZY_LIBRARY(gmime, TELLORA_GMIME_SONAME, "GMime", "reads and writes mails")
TELLORA_LAZY_LIBRARY(gobject, TELLORA_GOBJECT_SONAME, "GMime's GObject", "reads and writes mails")

#define GMIME_FORWARD(...) TELLORA_FORWARD(platform::loader::gmime(), __VA_ARGS__)
#define GOBJECT_FORWARD(...) TELLORA_FORWARD(platform::loader::gobject(), __VA_ARGS__)

extern "C" {

// A new GMime or GObject call needs its own entry here, with the header's exact prototype, or the
// definition conflicts with the declaration and does not compile. The parameter names in the
// second list must match the first, since that list is pasted into the real call. The two
// g_type_check functions are what GObject's cast and type-test macros expand to, and the get_type
// functions at the end of the block supply their type argument, so they are needed even where
// callers write only a macro. If a lookup throws LibraryMissing, the static pointer stays
// uninitialised and the next call tries again.
GOBJECT_FORWARD(void, g_object_unref, (gpointer object), (object))
GOBJECT_FORWARD(
    GTypeInstance*, g_type_check_instance_cast, (GTypeInstance * instance, GType type), (instance, type))
GOBJECT_FORWARD(
    gboolean, g_type_check_instance_is_a, (GTypeInstance * instance, GType type), (instance, type))

GMIME_FORWARD(void, g_mime_format_options_free, (GMimeFormatOptions * options), (options))
GMIME_FORWARD(gboolean, g_mime_content_disposition_is_attachment, (GMimeContentDisposition * disposition),
    (disposition))
GMIME_FORWARD(char*, g_mime_content_type_get_mime_type, (GMimeContentType * content_type), (content_type))
GMIME_FORWARD(gboolean, g_mime_content_type_is_type,
    (GMimeContentType * content_type, const char* type, const char* subtype), (content_type, type, subtype))
GMIME_FORWARD(GMimeDataWrapper*, g_mime_data_wrapper_new_with_stream,
    (GMimeStream * stream, GMimeContentEncoding encoding), (stream, encoding))
GMIME_FORWARD(ssize_t, g_mime_data_wrapper_write_to_stream, (GMimeDataWrapper * wrapper, GMimeStream* stream),
    (wrapper, stream))
GMIME_FORWARD(GMimeFormatOptions*, g_mime_format_options_new, (void), ())
GMIME_FORWARD(void, g_mime_format_options_set_newline_format,
    (GMimeFormatOptions * options, GMimeNewLineFormat newline), (options, newline))
GMIME_FORWARD(const char*, g_mime_header_get_name, (GMimeHeader * header), (header))
GMIME_FORWARD(const char*, g_mime_header_get_raw_value, (GMimeHeader * header), (header))
GMIME_FORWARD(int, g_mime_header_list_get_count, (GMimeHeaderList * headers), (headers))
GMIME_FORWARD(
    GMimeHeader*, g_mime_header_list_get_header_at, (GMimeHeaderList * headers, int index), (headers, index))
GMIME_FORWARD(void, g_mime_init, (void), ())
GMIME_FORWARD(InternetAddressList*, g_mime_message_get_addresses,
    (GMimeMessage * message, GMimeAddressType type), (message, type))
GMIME_FORWARD(const char*, g_mime_message_get_message_id, (GMimeMessage * message), (message))
GMIME_FORWARD(GMimeObject*, g_mime_message_get_mime_part, (GMimeMessage * message), (message))
GMIME_FORWARD(const char*, g_mime_message_get_subject, (GMimeMessage * message), (message))
GMIME_FORWARD(GMimeMessage*, g_mime_message_new, (gboolean pretty_headers), (pretty_headers))
GMIME_FORWARD(void, g_mime_message_set_message_id, (GMimeMessage * message, const char* message_id),
    (message, message_id))
GMIME_FORWARD(void, g_mime_message_set_mime_part, (GMimeMessage * message, GMimeObject* mime_part),
    (message, mime_part))
GMIME_FORWARD(void, g_mime_message_set_subject,
    (GMimeMessage * message, const char* subject, const char* charset), (message, subject, charset))
GMIME_FORWARD(void, g_mime_multipart_add, (GMimeMultipart * multipart, GMimeObject* part), (multipart, part))
GMIME_FORWARD(int, g_mime_multipart_get_count, (GMimeMultipart * multipart), (multipart))
GMIME_FORWARD(
    GMimeObject*, g_mime_multipart_get_part, (GMimeMultipart * multipart, int index), (multipart, index))
GMIME_FORWARD(void, g_mime_multipart_insert, (GMimeMultipart * multipart, int index, GMimeObject* part),
    (multipart, index, part))
GMIME_FORWARD(GMimeMultipart*, g_mime_multipart_new_with_subtype, (const char* subtype), (subtype))
GMIME_FORWARD(
    GMimeObject*, g_mime_multipart_remove_at, (GMimeMultipart * multipart, int index), (multipart, index))
GMIME_FORWARD(GMimeObject*, g_mime_multipart_replace,
    (GMimeMultipart * multipart, int index, GMimeObject* replacement), (multipart, index, replacement))
GMIME_FORWARD(
    GMimeContentDisposition*, g_mime_object_get_content_disposition, (GMimeObject * object), (object))
GMIME_FORWARD(const char*, g_mime_object_get_content_id, (GMimeObject * object), (object))
GMIME_FORWARD(GMimeContentType*, g_mime_object_get_content_type, (GMimeObject * object), (object))
GMIME_FORWARD(
    const char*, g_mime_object_get_header, (GMimeObject * object, const char* header), (object, header))
GMIME_FORWARD(GMimeHeaderList*, g_mime_object_get_header_list, (GMimeObject * object), (object))
GMIME_FORWARD(
    gboolean, g_mime_object_remove_header, (GMimeObject * object, const char* header), (object, header))
GMIME_FORWARD(void, g_mime_object_set_header,
    (GMimeObject * object, const char* header, const char* value, const char* charset),
    (object, header, value, charset))
GMIME_FORWARD(ssize_t, g_mime_object_write_to_stream,
    (GMimeObject * object, GMimeFormatOptions* options, GMimeStream* stream), (object, options, stream))
GMIME_FORWARD(GMimeMessage*, g_mime_parser_construct_message,
    (GMimeParser * parser, GMimeParserOptions* options), (parser, options))
GMIME_FORWARD(GMimeParser*, g_mime_parser_new_with_stream, (GMimeStream * stream), (stream))
GMIME_FORWARD(GMimeDataWrapper*, g_mime_part_get_content, (GMimePart * mime_part), (mime_part))
GMIME_FORWARD(const char*, g_mime_part_get_filename, (GMimePart * mime_part), (mime_part))
GMIME_FORWARD(GMimePart*, g_mime_part_new_with_type, (const char* type, const char* subtype), (type, subtype))
GMIME_FORWARD(
    void, g_mime_part_set_content, (GMimePart * mime_part, GMimeDataWrapper* content), (mime_part, content))
GMIME_FORWARD(void, g_mime_part_set_content_encoding, (GMimePart * mime_part, GMimeContentEncoding encoding),
    (mime_part, encoding))
GMIME_FORWARD(
    void, g_mime_part_set_filename, (GMimePart * mime_part, const char* filename), (mime_part, filename))
GMIME_FORWARD(GByteArray*, g_mime_stream_mem_get_byte_array, (GMimeStreamMem * mem), (mem))
GMIME_FORWARD(GMimeStream*, g_mime_stream_mem_new, (void), ())
GMIME_FORWARD(
    GMimeStream*, g_mime_stream_mem_new_with_buffer, (const char* buffer, size_t len), (buffer, len))
GMIME_FORWARD(GMimeStream*, g_mime_stream_mem_new_with_byte_array, (GByteArray * array), (array))
GMIME_FORWARD(void, g_mime_stream_mem_set_owner, (GMimeStreamMem * mem, gboolean owner), (mem, owner))
GMIME_FORWARD(char*, g_mime_text_part_get_text, (GMimeTextPart * mime_part), (mime_part))
GMIME_FORWARD(GMimeTextPart*, g_mime_text_part_new_with_subtype, (const char* subtype), (subtype))
GMIME_FORWARD(
    void, g_mime_text_part_set_text, (GMimeTextPart * mime_part, const char* text), (mime_part, text))
GMIME_FORWARD(char*, g_mime_utils_generate_message_id, (const char* fqdn), (fqdn))
GMIME_FORWARD(
    char*, g_mime_utils_header_decode_text, (GMimeParserOptions * options, const char* text), (options, text))
GMIME_FORWARD(void, internet_address_list_append, (InternetAddressList * list, InternetAddressList* append),
    (list, append))
GMIME_FORWARD(void, internet_address_list_clear, (InternetAddressList * list), (list))
GMIME_FORWARD(int, internet_address_list_length, (InternetAddressList * list), (list))
GMIME_FORWARD(InternetAddressList*, internet_address_list_parse,
    (GMimeParserOptions * options, const char* str), (options, str))
GMIME_FORWARD(char*, internet_address_list_to_string,
    (InternetAddressList * list, GMimeFormatOptions* options, gboolean encode), (list, options, encode))
GMIME_FORWARD(GType, g_mime_object_get_type, (void), ())
GMIME_FORWARD(GType, g_mime_part_get_type, (void), ())
GMIME_FORWARD(GType, g_mime_text_part_get_type, (void), ())
GMIME_FORWARD(GType, g_mime_stream_mem_get_type, (void), ())
GMIME_FORWARD(GType, g_mime_multipart_get_type, (void), ())

} // extern "C"
