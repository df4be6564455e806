#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tellora {

// Copies the PCM of a take into a WAV file of the sound layer's own shape (RIFF, WAVE, a "bext"
// chunk for the title and speaker, "fmt ", "data"), with the sizes of the audio the source
// holds. The source may be a working WAV whose writer died before it completed the header: its
// audio then runs to the end of the file (in whole sample frames), unless a completed header says
// otherwise. The target is written through a working file beside it, synced, and put in place
// only whole; a target that was there is replaced only with replace (without, a name taken even
// at the last moment makes it fail). False with the reason when the source holds no PCM or the
// target cannot be written.
TELLORA_SOUNDS_EXPORT bool copyPcmTake(
    const QString& source, const QString& target, bool replace, QString* error);
// The same copy written into the open, empty file fd (a working file the caller puts in place),
// with title in the "bext" chunk.
TELLORA_SOUNDS_EXPORT bool writePcmTake(const QString& source, int fd, const QString& title, QString* error);
// The PCM of several takes of one format, one after the other, written as one take into fd (the
// parts of a take that was recorded on several disks). False with the reason when one of them
// holds no PCM, their formats differ or together they are longer than a WAV file holds.
TELLORA_SOUNDS_EXPORT bool writePcmTakes(
    const QStringList& sources, int fd, const QString& title, QString* error);
// The bytes of PCM copyPcmTake would copy from source; 0 when it holds none.
TELLORA_SOUNDS_EXPORT std::uint64_t pcmTakeBytes(const QString& source);
// How long the PCM copyPcmTake would copy from source plays, in seconds; 0 when it holds none.
TELLORA_SOUNDS_EXPORT double pcmTakeSeconds(const QString& source);

} // namespace tellora
