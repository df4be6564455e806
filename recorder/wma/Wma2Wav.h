#pragma once

#include "zavrec/ZavRecErrors.h"

#include <filesystem>

namespace zavrec {

// Decodes a WMA (or MP3, WAV) file into a plain 16-bit PCM WAV file: a 44-byte header and the
// samples, in the source's rate and channel count. Blocks until done.
//
// The WAV is written under a temporary name and renamed when complete, so a failure leaves
// neither a short file that claims to be whole nor a changed old file. Results: 0;
// ZAVREC_E_WMA_OPEN when the source cannot be opened or fails to decode, also in the middle;
// ZAVREC_E_OUTPUT_CREATE when the WAV cannot be created; ZAVREC_E_WRITE_SHORT when writing
// it fails.
ResultCode wma2wav(const std::filesystem::path& wma, const std::filesystem::path& wav);

} // namespace zavrec
