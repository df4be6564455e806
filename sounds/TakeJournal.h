#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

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

// For an office program that ends without anybody to ask whether to save (the desktop's session
// ends): the takes this process stored into documents are kept as finished takes where the next
// start finds them, since the documents holding them will not be saved.
TELLORA_SOUNDS_EXPORT void keepStoredTakesForNextStart();
// Inside an office program: a take that was stored into its document (remembered until the
// process ends, for keepStoredTakesForNextStart).
TELLORA_SOUNDS_EXPORT void rememberTakeInDocument(const IFileInfoPtr& file, const QString& title);

} // namespace TakeJournal

} // namespace tellora
