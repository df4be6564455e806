#pragma once

#include "common/ErrorHandler.h"
#include "common/MurmexException.h"

#include <exception>

namespace tellora {

// Runs a window's event handler. A failure it raises reaches ErrorHandler, at its own level when
// it carries one, instead of unwinding through the event loop, which would end the program.
template <class Handler> void reportFailures(Handler&& handler)
{
    try {
        handler();
    } catch (const MurmexException& e) {
        ErrorHandler::instance().invoke(e);
    } catch (const std::exception& e) {
        ErrorHandler::instance().error(e);
    }
}

} // namespace tellora
