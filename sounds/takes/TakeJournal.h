#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tellora {

class TakeRecord;

// Takes kept where a later start finds them.
//
// Every take has a record of its own while it runs (TakeRecord): a folder under
// "<XDG data home>/Tellora/Takes" that holds the take's note and every file of the take that is
// not yet where it belongs — the working WAVs of WAV mode, the WMA the recorder writes in the WMA
// modes, a copy of a take that lives in an unsaved document. The folder lies outside the
// temporary folders, which a restart or the programs' own clean-up empty. When that folder
// cannot be written, the record goes into a hidden folder of the voice-message folder instead.
// The running program holds its record locked; once the take is stored and checked its record
// goes. A take whose program ended first (killed, the power lost, a disk that filled) leaves its
// record behind unlocked, and the next start of any program of the suite recovers it
// (UnfinishedTakes).
// The stages of a take's life, and which piece owns each: sounds/takes/TakeLife.h.
namespace TakeJournal {

// The journal's own folder, made when missing.
TELLORA_SOUNDS_EXPORT QString takesFolder();
// The folder in a voice-message folder that holds records when the journal's own cannot be
// written.
TELLORA_SOUNDS_EXPORT QString fallbackFolderIn(const QString& voiceFolder);
// Where records are made, in turn: the journal's own folder, then the voice-message folder's.
TELLORA_SOUNDS_EXPORT QStringList roots();

// The records of the folders in roots that a start may adopt (hidden folders are records being
// made or removed), sorted by name. Leftovers of records that were being made or removed when
// their program ended go on the way (only those: their lock is free and they never hold a take's
// sound).
TELLORA_SOUNDS_EXPORT QStringList recordFolders(const QStringList& roots);

// Inside an office program a take lives in its document until the document is saved, which the
// add-in does not see. Its record therefore stays, held by the process and holding a copy of the
// take, until the office program ends: a program killed meanwhile leaves it for the next start to
// recover.
//
// A stored take's record, handed over by the sound manager; kept until one of the two below.
TELLORA_SOUNDS_EXPORT void holdTakeInDocument(std::unique_ptr<TakeRecord> record);
// The office program ends without anybody to ask whether to save (the desktop's session ends):
// the records of the takes stored into documents are let go of for the next start to find, since
// the documents holding them will not be saved.
TELLORA_SOUNDS_EXPORT void keepStoredTakesForNextStart();
// The office program ends after the user was asked about every document: the records go.
TELLORA_SOUNDS_EXPORT void dropStoredTakes();
// The document or mail holding the take stored as storedFile (what its note names as `stored`) was
// saved with it: the take is in the user's file now, so its held record goes and no later start
// offers it again. The takes of documents not saved stay held.
TELLORA_SOUNDS_EXPORT void takeSavedInDocument(const QString& storedFile);

} // namespace TakeJournal

} // namespace tellora
