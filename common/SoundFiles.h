#pragma once

#include "common/CommonExport.h"
#include "common/IFileInfo.h"

#include <QString>

namespace tellora {

// Which files are sounds or pictures, and the names of a sound's working copies. Extensions
// compare ignoring case; a null handle or an empty text is neither.

// ".wma", ".mp3" or ".wav".
TELLORA_COMMON_EXPORT bool isSoundExtension(const QString& ext);
TELLORA_COMMON_EXPORT bool isSoundFile(const IFileInfoPtr& file);
TELLORA_COMMON_EXPORT bool isMp3(const IFileInfoPtr& file);
TELLORA_COMMON_EXPORT bool isWma(const IFileInfoPtr& file);
TELLORA_COMMON_EXPORT bool isWav(const IFileInfoPtr& file);
// ".jpg", ".jpeg" or ".png".
TELLORA_COMMON_EXPORT bool isImageFile(const IFileInfoPtr& file);

// A new working WAV file in "Tellora\Wav" named after the sound without its last extension
// (talk.zav.wma gives talk.zav.wav, or talk.zav.<n>.wav when that name is taken). It is created
// empty and belongs to the caller.
TELLORA_COMMON_EXPORT IFileInfoPtr tempWavFileFor(const IFileInfoPtr& file);
// The file itself when it already is an MP3 (mp3) or WMA (!mp3) file, else the same path with its
// last extension replaced (talk.zav.wav gives talk.zav.mp3).
TELLORA_COMMON_EXPORT IFileInfoPtr compressedFileFor(const IFileInfoPtr& file, bool mp3);
// The file itself when it is an MP3 file, else compressedFileFor.
TELLORA_COMMON_EXPORT IFileInfoPtr compressedFileUnlessMp3(const IFileInfoPtr& file, bool mp3);

} // namespace tellora
