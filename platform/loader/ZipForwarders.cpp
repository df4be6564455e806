// The functions of libzip the tree calls, each forwarding to libzip's own, found on its first call
// (see LazyLibrary.h). A function added to our calls must be added here, or the libraries of the
// tree that unpack or write archives do not link (libzip is not linked).

#include "platform/loader/Forwarding.h"
#include "platform/loader/OutsideLibraries.h"

// libzip's header declares its functions with default visibility, which the hidden forwarders
// below could not redefine (clang refuses a definition whose visibility differs from the
// declaration's); declared hidden here, they stay local to the library they are linked into.
#define ZIP_EXTERN __attribute__((visibility("hidden")))
#include <zip.h>

TELLORA_LAZY_LIBRARY(libzip, TELLORA_LIBZIP_SONAME, "libzip", "reads and writes zip archives")

#define ZIP_FORWARD(...) TELLORA_FORWARD(platform::loader::libzip(), __VA_ARGS__)

extern "C" {

ZIP_FORWARD(int, zip_close, (zip_t * archive), (archive))
ZIP_FORWARD(void, zip_discard, (zip_t * archive), (archive))
ZIP_FORWARD(void, zip_error_fini, (zip_error_t * error), (error))
ZIP_FORWARD(void, zip_error_init, (zip_error_t * error), (error))
ZIP_FORWARD(void, zip_error_init_with_code, (zip_error_t * error, int code), (error, code))
ZIP_FORWARD(const char*, zip_error_strerror, (zip_error_t * error), (error))
ZIP_FORWARD(int, zip_fclose, (zip_file_t * file), (file))
ZIP_FORWARD(zip_int64_t, zip_file_add,
    (zip_t * archive, const char* name, zip_source_t* source, zip_flags_t flags),
    (archive, name, source, flags))
ZIP_FORWARD(int, zip_file_get_external_attributes,
    (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* system, zip_uint32_t* attributes),
    (archive, index, flags, system, attributes))
ZIP_FORWARD(int, zip_file_set_external_attributes,
    (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t system, zip_uint32_t attributes),
    (archive, index, flags, system, attributes))
ZIP_FORWARD(int, zip_file_set_mtime, (zip_t * archive, zip_uint64_t index, time_t mtime, zip_flags_t flags),
    (archive, index, mtime, flags))
ZIP_FORWARD(const char*, zip_file_strerror, (zip_file_t * file), (file))
ZIP_FORWARD(
    zip_file_t*, zip_fopen, (zip_t * archive, const char* name, zip_flags_t flags), (archive, name, flags))
ZIP_FORWARD(zip_file_t*, zip_fopen_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
    (archive, index, flags))
ZIP_FORWARD(
    zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length), (file, buffer, length))
ZIP_FORWARD(zip_error_t*, zip_get_error, (zip_t * archive), (archive))
ZIP_FORWARD(const char*, zip_get_name, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
    (archive, index, flags))
ZIP_FORWARD(zip_int64_t, zip_get_num_entries, (zip_t * archive, zip_flags_t flags), (archive, flags))
ZIP_FORWARD(zip_int64_t, zip_name_locate, (zip_t * archive, const char* name, zip_flags_t flags),
    (archive, name, flags))
ZIP_FORWARD(zip_t*, zip_open, (const char* path, int flags, int* error), (path, flags, error))
ZIP_FORWARD(zip_t*, zip_open_from_source, (zip_source_t * source, int flags, zip_error_t* error),
    (source, flags, error))
ZIP_FORWARD(int, zip_set_file_compression,
    (zip_t * archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level),
    (archive, index, method, level))
ZIP_FORWARD(zip_source_t*, zip_source_buffer,
    (zip_t * archive, const void* data, zip_uint64_t length, int freep), (archive, data, length, freep))
ZIP_FORWARD(zip_source_t*, zip_source_buffer_create,
    (const void* data, zip_uint64_t length, int freep, zip_error_t* error), (data, length, freep, error))
ZIP_FORWARD(int, zip_source_close, (zip_source_t * source), (source))
ZIP_FORWARD(void, zip_source_free, (zip_source_t * source), (source))
ZIP_FORWARD(void, zip_source_keep, (zip_source_t * source), (source))
ZIP_FORWARD(int, zip_source_open, (zip_source_t * source), (source))
ZIP_FORWARD(zip_int64_t, zip_source_read, (zip_source_t * source, void* buffer, zip_uint64_t length),
    (source, buffer, length))
ZIP_FORWARD(int, zip_source_stat, (zip_source_t * source, zip_stat_t* stat), (source, stat))
ZIP_FORWARD(zip_source_t*, zip_source_zip,
    (zip_t * archive, zip_t* source, zip_uint64_t index, zip_flags_t flags, zip_uint64_t start,
        zip_int64_t length),
    (archive, source, index, flags, start, length))
ZIP_FORWARD(int, zip_stat, (zip_t * archive, const char* name, zip_flags_t flags, zip_stat_t* stat),
    (archive, name, flags, stat))
ZIP_FORWARD(int, zip_stat_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat),
    (archive, index, flags, stat))
ZIP_FORWARD(void, zip_stat_init, (zip_stat_t * stat), (stat))
ZIP_FORWARD(const char*, zip_strerror, (zip_t * archive), (archive))

} // extern "C"
