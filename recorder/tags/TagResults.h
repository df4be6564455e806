#pragma once

#include "platform/com/HResult.h"

// HRESULT-style results of the tag functions. The component hands them to its clients as
// they are, and the main program turns some of them into texts by value, so the numbers are
// part of the interface.
namespace zavrec::tags {

using TagResult = HRESULT;

inline constexpr TagResult kTagsOk = S_OK;
// The file is not a WMA (or MP3) file, or it is damaged or truncated.
inline constexpr TagResult kTagsBadFormat = makeHResult(0xC00D0BBDu);
// The file does not exist.
inline constexpr TagResult kTagsFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// The file, or the folder a save needs, cannot be opened.
inline constexpr TagResult kTagsAccessDenied = E_ACCESSDENIED;
// Writing the changed file failed; the file on disk is unchanged.
inline constexpr TagResult kTagsWriteFault = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
// A value does not fit where the file format keeps it (too long, or characters the field
// cannot hold).
inline constexpr TagResult kTagsValueDoesNotFit = E_INVALIDARG;
// readMp3Tags: the file cannot be opened (any reason).
inline constexpr TagResult kMp3TagsOpenFailed = makeHResult(0xE7FB0121u);
// writeMp3Tags: the file cannot be opened (any reason).
inline constexpr TagResult kMp3TagsEditorFailed = makeHResult(0xFFFFFFFFu);

inline constexpr bool tagSucceeded(TagResult r)
{
    return SUCCEEDED(r);
}

} // namespace zavrec::tags
