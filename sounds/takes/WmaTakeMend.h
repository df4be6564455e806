#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

namespace tellora {

// Writes the sound of a WMA take its writer never finished (killed, or stopped by a full disk:
// its header holds no sizes and it ends at its last whole packet) into a finished WMA file that
// every player reads, at the recording profile's quality. Also takes a finished WMA, MP3 or WAV
// file. The target is written under a working name beside it, synced, and put in place only
// whole; a file that was there is replaced only with replace (without, a name taken even at the
// last moment makes it fail). False with the reason when the source holds no sound or the target
// cannot be written.
TELLORA_SOUNDS_EXPORT bool mendWmaTake(
    const QString& source, const QString& target, bool replace, QString* error);
// The same sound written into the file at path (a working file the caller holds and puts in
// place), with title in the file's header. False with the reason when the source holds no sound
// or the file cannot be written.
TELLORA_SOUNDS_EXPORT bool writeWmaTake(
    const QString& source, const QString& path, const QString& title, QString* error);
// The sound of several takes, one after the other, written as one into the file at path (the parts
// of a take that was recorded on several disks), in the format of the first. False with the reason
// when one of them holds no sound or the file cannot be written.
TELLORA_SOUNDS_EXPORT bool writeWmaTakes(
    const QStringList& sources, const QString& path, const QString& title, QString* error);

} // namespace tellora
