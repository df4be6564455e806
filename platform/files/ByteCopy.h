#pragma once

// Copying the bytes of one open file into another. No Qt and no state.
namespace platform::files {

// Copies what the file open as `in` holds, from where it stands to its end, into the file open as
// `out`, at its position. False with errno set when a read or a write fails (ENOSPC for a write
// that took nothing).
bool copyAllBytes(int in, int out);

} // namespace platform::files
