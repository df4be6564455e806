#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>

#include <memory>

namespace tellora {

class TakeRecord;

// Takes kept where a later start finds them.
//
// Every take has a folder of its own under "<XDG data home>/Tellora/Takes" while it runs: a note
// that says where the take is to be stored and which files hold its audio, and in WAV mode the
// take's working WAVs. The folder lies outside the temporary folders, which a restart or the
// programs' own clean-up empty. The running program holds the note locked; once the take is
// stored and checked its folder goes. A take whose program ended first (killed, the power lost, a
// disk that filled) leaves its folder behind unlocked, and the next start of any program of the
// suite recovers it into the voice-message folder (UnfinishedTakes).
namespace TakeJournal {

// The folder that holds the takes' folders, made when missing.
TELLORA_SOUNDS_EXPORT QString takesFolder();

// Inside an office program a take lives in its document until the document is saved, which the
// add-in does not see. Its record therefore stays, held by the process and naming the take's
// stored file, until the office program ends: a program killed meanwhile leaves it for the next
// start to recover.
//
// A stored take's record, handed over by the sound manager; kept until one of the two below.
TELLORA_SOUNDS_EXPORT void holdTakeInDocument(std::unique_ptr<TakeRecord> record);
// The office program ends without anybody to ask whether to save (the desktop's session ends):
// the takes stored into documents are copied into their records, which are let go of for the next
// start to find, since the documents holding them will not be saved (and the office program's
// working folder goes with it).
TELLORA_SOUNDS_EXPORT void keepStoredTakesForNextStart();
// The office program ends after the user was asked about every document: the records go.
TELLORA_SOUNDS_EXPORT void dropStoredTakes();

} // namespace TakeJournal

} // namespace tellora
