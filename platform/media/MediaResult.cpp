/*
 * Turns a result code into one line of English by searching a constant table, and falls back to
 * the code in hexadecimal when the table has no entry for it.
 */
#include "platform/media/MediaResult.h"

#include <cstdio>

namespace media {

std::string describeResult(HRESULT hr)
{
    struct Known {
        HRESULT hr;
        const char* text;
    };
    // The texts are string literals and the table is a compile-time constant, so a lookup needs no
    // set-up and no lock. A code added to the header gets a text only when it is also entered
    // here; until then its number is shown.
    static constexpr Known known[] = {
        { S_OK, "The operation succeeded." },
        { S_FALSE, "The operation succeeded with a reservation." },
        { E_NOTIMPL, "Not implemented." },
        { E_NOINTERFACE, "No such interface supported." },
        { E_POINTER, "Invalid pointer." },
        { E_ABORT, "Operation aborted." },
        { E_FAIL, "Unspecified error." },
        { E_UNEXPECTED, "Catastrophic failure." },
        { E_OUTOFMEMORY, "Out of memory." },
        { E_INVALIDARG, "One or more arguments are invalid." },
        { VFW_E_INVALIDMEDIATYPE, "The specified media type is invalid." },
        { VFW_E_ALREADY_CONNECTED, "The pin is already connected." },
        { VFW_E_NO_ACCEPTABLE_TYPES, "No combination of media types could be found for the connection." },
        { VFW_E_INVALID_DIRECTION, "The two pins have the wrong directions for a connection." },
        { VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected." },
        { VFW_E_NO_ALLOCATOR, "No sample buffer allocator is available." },
        { VFW_E_BUFFER_OVERFLOW, "The buffer is not big enough." },
        { VFW_E_NOT_COMMITTED, "Cannot allocate a sample when the allocator is not active." },
        { VFW_E_SIZENOTSET, "Cannot allocate memory because no size has been set." },
        { VFW_E_NOT_FOUND, "An object or name was not found." },
        { VFW_E_NOT_STOPPED,
            "The operation could not be performed because the filter graph is not stopped." },
        { VFW_E_WRONG_STATE,
            "The operation could not be performed because the filter is in the wrong state." },
        { VFW_E_TYPE_NOT_ACCEPTED, "This pin cannot use the supplied media type." },
        { VFW_E_SAMPLE_REJECTED, "The sample was rejected." },
        { VFW_E_SAMPLE_REJECTED_EOS, "The sample was rejected because the stream has ended." },
        { VFW_E_DUPLICATE_NAME, "A filter with this name is already in the graph." },
        { VFW_E_TIMEOUT, "A time-out has expired." },
        { VFW_E_SAMPLE_TIME_NOT_SET, "The sample has no time stamps." },
        { VFW_E_NOT_IN_GRAPH, "The filter is not in this graph." },
        { VFW_S_STATE_INTERMEDIATE, "The state transition is not complete." },
    };
    // A linear search is enough for so short a table, and the first match wins, so a second entry
    // for the same code would never be reached.
    for (const Known& k : known)
        if (k.hr == hr)
            return k.text;
    // The longest result, such as "Error 0x8004022F." for VFW_E_INVALID_FILE_FORMAT, takes 17
    // characters and the terminator, well within the buffer.
    char buffer[48];
    // HRESULT is signed and failures are negative; the cast gives %X the unsigned value it
    // expects, with the bits unchanged.
    std::snprintf(buffer, sizeof buffer, "Error 0x%08X.", static_cast<unsigned>(hr));
    return buffer;
}

} // namespace media
