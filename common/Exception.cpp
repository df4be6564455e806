/*
 * Stores an exception's text as QString and UTF-8, and reads message and class name from any
 * std::exception.
 */
#include "common/Exception.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace tellora {

// Converted once here, so what() can return a pointer that stays valid as long as the exception
// does.
Exception::Exception(const QString& message)
    : fMessage(message)
    , fUtf8(message.toUtf8())
{
}

QString Exception::messageOf(const std::exception& ex)
{
    if (const auto* own = dynamic_cast<const Exception*>(&ex))
        return own->message();
    return QString::fromUtf8(ex.what());
}

QString Exception::classNameOf(const std::exception& ex)
{
    const char* mangled = typeid(ex).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

} // namespace tellora
