#pragma once

namespace tellora {

// The life of a take, from Record to its file. RunningTake owns it; the sound manager calls it at
// each step and shows the user what it answers. One file, one place: a take is written in one
// place, held by its own file, and put where the user keeps sounds once, when it is whole; it is
// never moved while it records, split or joined.
//
// Every road that records is a take of this one life, started by the sound manager
// (SoundMgrIdle::doRecord, the one place the recorder is prepared) with a record of its own:
// - a new take (Tellora's Record, the photo viewer's Record, the microphone test's take), stored
//   under a name of its family in the voice folder;
// - a continued take (Record on a selected sound: the main window's append, the sound-edit wizard's
//   Continue recording, the photo viewer's append): the sound's working WAV is copied into the
//   record and the take records on into the copy, so a program ending in the middle leaves the
//   sound as continued so far for the next start ("<name> (recovered).wav", the sound itself as it
//   was); at Stop it replaces the sound's file;
// - a photo's spoken comment, stored beside the photo, outside the voice folders (a comment
//   recorded again replaces the one the user agreed to replace);
// - the office add-in's recorder window and its takes into documents, sheets, slides and mails,
//   stored into a working file the document takes up, whose record keeps a copy until the
//   document is saved (TakeJournal::holdTakeInDocument).
//
// 1. Record (RunningTake, TakeRecord). The take's files get a place of their own: a record in the
//    user's private take journal, "<XDG data home>/Tellora/Takes/<record>" (a real folder of the
//    user's, mode 0700, on this machine), made hidden, locked by the program that runs the take,
//    given its note and its origin (this machine, by an id made for the suite from the machine's
//    id), then named and its folder synced. Nothing of a take lives in a voice folder before it
//    is whole, and nothing of the journal ever does: a voice folder may be synced, shared or a
//    stick that is pulled out. When the journal cannot be written, or its file system has less
//    room than a long take needs (a size it cannot tell counts as room), the take's files are
//    made hidden beside the name it is to be stored under instead, and the user is told once, at
//    Record, that it is not protected. Those hidden files carry the suite's mark naming each file,
//    and each is made with a lock file the take's program holds locked for the take's life, so that
//    a start after a kill puts the take in (HiddenTakes). Whether a take's program still runs is
//    told by its lock alone, for records and hidden files alike (TakeLock), never by a pid.
//    Where it is to be stored is only a name until the end: nothing is made there.
// 2. Hold (HeldCapture). From the moment the take's file exists (the working WAV the take makes
//    for the recorder, the WMA the recorder's writer makes) until the take has taken its audio
//    from it at Stop, the take holds that very file open: never through a link, once. The file is
//    never opened again by its name, on either side: the take makes its working WAV (and a
//    continued take the file its sound is copied into) exclusively, keeps it open from then on
//    and hands that open file to the recorder, whose writer (and the copy of the continued sound)
//    writes that very file; the WMA writer makes its working file and hands that open file over
//    as it makes it, writes it through the same open file, and the take holds what it was handed
//    (platform/files/HandedFiles.h). Whatever file bears the name meanwhile (an older copy a sync
//    tool puts back, a pipe, a link, nothing) is neither written nor held.
// 3. Stop (RunningTake::captured, RunningTake::finish). When the name no longer denotes the held
//    file, the audio is copied from the held file into a new file of the take's place, and the
//    log says so. A WAV take is converted into its format inside its place; the title goes into
//    the file there. From Stop on, every read of the take's audio (its length, its conversion, the
//    PCM it is kept as when the conversion fails) goes through the held file, never its name, and
//    the take lets the held file go only once it is stored whole under its name or waits in its
//    record for the next start. RunningTake orders the whole end (RunningTake::convert, then
//    RunningTake::finish); the sound manager only calls it and shows what it answers.
// 4. Storing (TakePublication). The whole file is put where the take belongs once, under a name
//    no file holds: the name it was given, or the next free one of its family (message7.wma,
//    message8.wma; "Call the plumber.wma", "Call the plumber1.wma"). It is renamed where the place
//    and the folder share a file system and copied beside the name and then named where they do
//    not, never replacing a file, with the mode every new file of the user's gets; only the sound
//    the user agreed to replace (a photo's comment recorded again, a continued take, the add-in's
//    own working file) is replaced, and only while it is still the file that was there at Record.
//    The note says which file the take becomes before it gets the name, and the file carries the
//    record's mark (where its file system keeps none, the note holds the digest of its bytes):
//    outside the voice folders only the file itself proves that it is the take. Then, once the
//    sound manager is idle (RunningTake::settle), the take's store takes it (the office add-in's
//    document or mail) and the record goes; a take its store refused, left only in the office
//    program's working folder, waits in its record for the next start.
// 5. Endings (TakeOutcome). A take that holds nothing leaves nothing. A take whose disk fills ends
//    with what it holds (the WMA writer finishes its file in room it kept for that) and is stored.
//    A take whose stored file cannot be made (the conversion failed) is stored as PCM beside it. A
//    take that cannot be put where it belongs (the voice folder full or read-only) stays whole in
//    its record for the next start. Each ending answers the sentence the user reads.
// 6. Recovery at the next start (UnfinishedTakes, TakeRecovery). A record no live program holds,
//    which this machine's journal made, is put into a voice folder once, "(recovered)" or, when
//    nothing of it reads, "(damaged)"; a record that holds sound is recovered, never removed
//    unread, hidden or not. A name a cut write left half filled (a kill, or a stick pulled out while
//    the name was filled, at Stop or in a recovery) is finished there from the record, on the size
//    and digest the note wrote down, or goes on that proof before the take is put in: a take never
//    lies beside a cut copy of itself. The record's note is outside input: it is read bounded and
//    non-blocking, and a path in it counts only where it leads into a voice folder of the suite,
//    or to a file that proves itself the record's take (a photo's comment in place). A record
//    another machine made (a home copied to a new computer, a new machine id) is put in once it has
//    been quiet for a day with its lock free; until then the user is told once where it waits (a
//    program on a machine sharing the home may still write it). Takes that ran unprotected and
//    whose program ended are put in from their hidden files (HiddenTakes); where the disk keeps no
//    marks the user is told once where those files are.
//    Records earlier builds left in a voice folder (".tellora-takes") are never published on the
//    word of a file in that folder: the user is told once where they are. A record of an earlier
//    build in the private journal whose take went on over several records is put in once, its
//    parts in the record's order (PcmTakeCopy, WmaTakeMend join them).
// 7. The sweep (TakeLeftovers). Working files of the suite nobody writes any more, and the empty
//    reservations earlier builds made, go from the voice-message folder: only where their own mark
//    says the suite made them, never a file of anybody else's.
//
// Every file-system call of the end and of the recovery (open, write, fsync, rename, link, unlink,
// a copy, a folder's sync, the room a file system has) goes through platform/files/FileCalls.h:
// the tests strike a fault at each of them in turn and check that the take is whole in exactly one
// place and the user is told where.

} // namespace tellora
