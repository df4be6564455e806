#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tellora {

class TakeRecord;

// Takes kept where a later start finds them: the user's private take journal.
//
// Every take has a record of its own while it runs (TakeRecord): a folder under
// "<XDG data home>/Tellora/Takes" that holds the take's note and every file of the take that is
// not yet where it belongs. The folder is the user's own (mode 0700), on this machine, outside the
// temporary folders a restart or the programs' own clean-up empty, and never in a voice folder,
// which may be synced, shared or pulled out. The running program holds its record locked; once the
// take is stored and checked its record goes. A take whose program ended first (killed, the power
// lost, a disk that filled) leaves its record behind unlocked, and the next start of any program
// of the suite recovers it (UnfinishedTakes).
// The stages of a take's life, and which piece owns each: sounds/takes/TakeLife.h.
namespace TakeJournal {

// The journal's own folder, made (mode 0700) when missing; never made through a link (where a
// link stands in its place, or in place of the "Tellora" folder above it, the journal is not used).
TELLORA_SOUNDS_EXPORT QString takesFolder();

// The records of the journal a start may adopt, sorted by name: the named ones, and the hidden
// ones a program was making or removing when it ended (recovery looks at what they hold: a record
// that holds sound is recovered, whatever its name).
TELLORA_SOUNDS_EXPORT QStringList recordFolders();

// Earlier builds kept records in a hidden folder of the voice-message folder when the journal could
// not be written. Such a folder's path, and the records in it: nothing there is ever published on
// the word of a file in the folder (it may be synced or shared); the user is told where they are.
TELLORA_SOUNDS_EXPORT QString earlierBuildsFolderIn(const QString& voiceFolder);
TELLORA_SOUNDS_EXPORT QStringList earlierBuildsRecordsIn(const QString& voiceFolder);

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
