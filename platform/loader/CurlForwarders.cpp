// The functions of libcurl the downloads call, each forwarding to libcurl's own, found on its first
// call (see LazyLibrary.h). curl_easy_setopt and curl_easy_getinfo are variadic, with one
// parameter whose type libcurl reads from the option's number; their forwarders read it the same
// way and pass it on as that type.

#include "platform/loader/Forwarding.h"
#include "platform/loader/OutsideLibraries.h"

#include <cstdarg>
#include <curl/curl.h>
#include <curl/header.h>

TELLORA_LAZY_LIBRARY(libcurl, TELLORA_LIBCURL_SONAME, "libcurl", "downloads from the web")

#define CURL_FORWARD(...) TELLORA_FORWARD(platform::loader::libcurl(), __VA_ARGS__)

// The header names both variadic functions as macros of themselves.
#undef curl_easy_setopt
#undef curl_easy_getinfo

extern "C" {

CURL_FORWARD(CURLcode, curl_global_init, (long flags), (flags))
CURL_FORWARD(CURL*, curl_easy_init, (void), ())
CURL_FORWARD(CURLcode, curl_easy_perform, (CURL * curl), (curl))
CURL_FORWARD(void, curl_easy_cleanup, (CURL * curl), (curl))
CURL_FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code))
CURL_FORWARD(CURLHcode, curl_easy_header,
    (CURL * easy, const char* name, size_t index, unsigned int origin, int request,
        struct curl_header** hout),
    (easy, name, index, origin, request, hout))

__attribute__((visibility("hidden"))) CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    static const auto real = reinterpret_cast<decltype(&curl_easy_setopt)>(
        platform::loader::libcurl().function("curl_easy_setopt"));
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(curl, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(arguments, curl_off_t));
    else
        result = real(curl, option, va_arg(arguments, void*)); // a struct curl_blob*
    va_end(arguments);
    return result;
}

// Every piece of information is answered through a pointer.
__attribute__((visibility("hidden"))) CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    static const auto real = reinterpret_cast<decltype(&curl_easy_getinfo)>(
        platform::loader::libcurl().function("curl_easy_getinfo"));
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = real(curl, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

} // extern "C"
