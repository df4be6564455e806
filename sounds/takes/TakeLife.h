#pragma once

namespace tellora {

// The life of a take, from Record to its file, and which piece of this folder owns each stage.
//
// 1. Reservation (StoredFileReservation, in sounds/): when Record is pressed, the name the take is
//    to be stored under is created empty and exclusively, carrying the suite's mark, so that no
//    other take is handed it.
// 2. Record (TakeRecord, TakeJournal): the take gets a folder of its own in the journal,
//    "<XDG data home>/Tellora/Takes", or ".tellora-takes" in the voice-message folder when that
//    cannot be written. It is made hidden, locked, given its origin (the machine it is made on)
//    and its note, and only then named. Every file of the take not yet where it belongs lives
//    in it: the working WAV, the WMA the recorder writes. When the disk of the record fills while
//    the take records, the take goes on as its next part in a record of its own on the other
//    folder's disk, if that one has room (RunningTake::moveOn); that record's note names the
//    records of the earlier parts.
// 3. Note (TakeNote): what a later start needs to put the take in place: where it was to be
//    stored, its reservation's identity, its capture, its title, how far it came, and the file it
//    was published as. It is rewritten whole at each step (RunningTake follows the take).
// 4. Stop (RunningTake): the parts of a take that went on join into one file of its last record
//    (RunningTake::joinParts), and the take is stored where it belongs; its record then goes
//    (TakeRecord::finish). When it cannot be stored, the rescue at Stop (TakeRescue) keeps it
//    beside its name or in its record, and tells the user where. The take holds the file the
//    recorder writes open while it runs (HeldCapture): a record removed meanwhile loses no audio,
//    which goes into a new record at Stop.
// 5. Recovery at the next start (UnfinishedTakes, TakeRecovery): a record no live program holds
//    is adopted when this machine's journal made it, and its take is published once into a
//    voice folder, "(recovered)", or as it was, "(damaged)"; then the record goes. The parts of a
//    take that went on are published as one, and their records go with it. Reservations
//    whose take ended before it was stored go with it.
// 6. The sweep (TakeLeftovers): working files of the suite nobody writes any more go from the
//    voice-message folder; nothing else of the user's.

} // namespace tellora
