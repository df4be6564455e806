#pragma once

// Defines the function `name` of an outside library as a forwarder to the library's own, which
// `find` ("name" -> void*, throwing when the library or the function is missing) finds on the
// first call; the definition is checked by the compiler against the prototype of the library's
// header. The forwarder is hidden: local to the library (or program) it is linked into, never
// exported, never taking the place of the library's own function elsewhere in the process.
// Variadic functions and data objects cannot be forwarded this way.
#define TELLORA_FORWARD_TO(find, result, name, parameters, arguments)                                        \
    __attribute__((visibility("hidden"))) result name parameters                                             \
    {                                                                                                        \
        static const auto real = reinterpret_cast<decltype(&name)>((find)(#name));                           \
        return real arguments;                                                                               \
    }

// Defines platform::loader::accessor() (declared in OutsideLibraries.h), the LazyLibrary of the
// library of that soname, in the words name and serves (see LazyLibrary).
#define TELLORA_LAZY_LIBRARY(accessor, soname, name, serves)                                                 \
    namespace platform::loader {                                                                             \
    LazyLibrary& accessor()                                                                                  \
    {                                                                                                        \
        static LazyLibrary library(soname, name, serves);                                                    \
        return library;                                                                                      \
    }                                                                                                        \
    }

// The same for a function of the LazyLibrary `library` (an expression naming it).
#define TELLORA_FORWARD(library, result, name, parameters, arguments)                                        \
    TELLORA_FORWARD_TO([](const char* function) { return (library).function(function); }, result, name,      \
        parameters, arguments)
