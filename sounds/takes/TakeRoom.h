#pragma once

#include "common/IFileInfo.h"
#include "zavrec/VoiceRecorder.h"

#include <QString>

#include <optional>

namespace tellora {

// The room a take is given where its record lies, for each whole file it writes there: a home
// with less than this free would cut a take of a few minutes short (a WAV of 44.1 kHz stereo fills
// 10 MiB a minute) although the voice-message folder may have plenty.
constexpr unsigned long long kRoomForATake = 256ull * 1024 * 1024;

// Below this much room a take's disk takes no further block of audio.
constexpr unsigned long long kRoomForMoreAudio = 64ull * 1024;

// The room a take writes into its record while it runs: in WAV mode (a continued take too) the
// working WAV and the recorder's unprocessed twin of it, each the whole take; in the WMA modes the
// one file. A continued take first puts a copy of the sound it continues there.
unsigned long long roomATakeNeeds(TRecorderMode mode, bool append, const IFileInfoPtr& continued);

// The room free to this user on folder's file system; nothing when the file system cannot tell
// (it reports no blocks at all, as FAT through FUSE does): unknown, not full.
std::optional<unsigned long long> roomAt(const QString& folder);

} // namespace tellora
