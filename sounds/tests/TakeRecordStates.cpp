/*
 * Builds the table of interrupted, damaged and crafted take records that a recovery is checked
 * against. A case pairs a description with a setup, which receives the test's places, puts files
 * there if it needs to and returns the RecordSpec, and with the sounds expected afterwards, by
 * name and length. Further members, given where they matter, list entries of the voice folder,
 * flag a damaged take or name the record's folder. Setups run only when called, so files and
 * identities belong to the places of that run, while the WMA parts in journalStates are encoded
 * once, when the list is built.
 */
#include "sounds/tests/TakeRecoveryFixture.h"

#include "platform/files/InProgressFile.h"

namespace take_recovery {

std::vector<Case> journalStates()
{
    // Copied by value into the setups, as are the parts below. The setups are called after this
    // function has returned, so capturing by reference would leave them with dangling references.
    const auto capture = [](double seconds) { return killedCapture(seconds); };
    // Parts of WMA takes whose writer was killed hold the packets it had flushed.
    const Bytes part8 = killedWmaPart(1.6);
    // The expected lengths of these parts are measured with decodedSeconds() on the very bytes the
    // setup uses, not written as 2.3 or 3.8. Sound the writer still held when the bytes were read
    // is missing from them.
    const Bytes part14 = killedWmaPart(2.3);
    const Bytes part25 = killedWmaPart(3.8);
    const Bytes part26 = killedWmaPart(4.4);
    // Whole captures in this list have lengths of their own, so the length of a recovered file
    // tells which sound it holds, even when its name comes from somewhere else.
    return {
        { "a WAV take whose program was killed",
            [=](const Places& p) {
                RecordSpec r { runningNote("message7.wav") };
                // The reservation is for a .wma while the sound on hand is a .wav. The expected
                // name takes the stem message7 and the extension of the sound actually found.
                reserve(r.note, p.voice / "message7.wma");
                r.files["message7.wav"] = capture(0.50);
                return r;
            },
            { { "message7 (recovered).wav", 0.50 } } },
        { "a WMA take whose program was killed",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message8.wma");
                r.files[".message8.wma.Ab12Cd"] = part8;
                return r;
            },
            { { "message8 (recovered).wma", decodedSeconds(part8) } } },
        { "a WMA take finished but not yet in place",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message9.wma");
                // The record holds the whole sound while the voice folder has only the empty
                // reservation under the same name. Nothing was cut, so the length can be given
                // directly as 1.10.
                r.files["message9.wma"] = finishedWma(1.10);
                return r;
            },
            { { "message9 (recovered).wma", 1.10 } } },
        { "a take in place whose record had not yet gone",
            [=](const Places& p) {
                // Written before the record is made, so that the record describes a file that
                // exists. No recovered sound is expected: a second copy beside message10.wma would
                // be a duplicate.
                testing_support::writeFileBytes(p.voice / "message10.wma", finishedWma(1.25));
                return inPlaceRecord("message10.wav", p.voice / "message10.wma", 1.25);
            },
            {}, { "message10.wma" } },
        { "a take that could not be stored",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                r.note.state = TakeNote::State::NotStored;
                // Set without reserve(), so this setup puts no file at that path. The sound is the
                // one `kept` names inside the record.
                r.note.stored = q(p.voice / "message11.wma");
                r.note.kept = QStringLiteral("message11.wav");
                r.files["message11.wav"] = capture(1.40);
                return r;
            },
            { { "message11 (recovered).wav", 1.40 } } },
        { "a titled take of a document that was never saved",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                r.note.state = TakeNote::State::InUnsavedDocument;
                r.note.stored = q(testing_support::TestEnvironment::tempDir() / "Tellora-0/Word/comment.wma");
                r.note.kept = QStringLiteral("comment.wma");
                // The title goes before the file's stem: the result is called \"Shopping list\",
                // not \"comment\".
                r.note.title = QStringLiteral("Shopping list");
                r.files["comment.wma"] = finishedWma(1.55);
                return r;
            },
            { { "Shopping list (recovered).wma", 1.55 } } },
        { "a note written before the capture was named",
            [=](const Places& p) {
                // No capture name is passed here, so message12.wav has to be found among the
                // record's files without the note's help.
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message12.wma");
                r.files["message12.wav"] = capture(1.70);
                return r;
            },
            { { "message12 (recovered).wav", 1.70 } } },
        { "a note cut short",
            [=](const Places&) {
                RecordSpec r { runningNote("message13.wav") };
                // Half a JSON object cannot be parsed, so the stem message13 has to come from the
                // name of the sound file.
                r.form = NoteForm::CutShort;
                r.files["message13.wav"] = capture(1.85);
                return r;
            },
            { { "message13 (recovered).wav", 1.85 } } },
        { "no note at all",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Missing;
                // With no note the name must be worked out from this one: without the leading dot
                // and the suffix after .wma it gives message14.wma, hence \"message14
                // (recovered).wma\".
                r.files[".message14.wma.Xy12Ab"] = part14;
                return r;
            },
            { { "message14 (recovered).wma", decodedSeconds(part14) } } },
        { "a folder where the note should be",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Folder;
                // The note stays at its defaults, as this form writes none of it. Only the file's
                // name can supply the stem.
                r.files["message15.wav"] = capture(2.15);
                return r;
            },
            { { "message15 (recovered).wav", 2.15 } } },
        { "a named pipe where the note should be",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Fifo;
                r.files["message16.wav"] = capture(2.30);
                return r;
            },
            { { "message16 (recovered).wav", 2.30 } } },
        { "a note far too large",
            [=](const Places&) {
                // The note and the file carry the same name, so the expected result does not
                // depend on whether the oversized note is read or passed over.
                RecordSpec r { runningNote("message17.wav") };
                r.form = NoteForm::Huge;
                r.files["message17.wav"] = capture(2.45);
                return r;
            },
            { { "message17 (recovered).wav", 2.45 } } },
        { "a note naming a file under /etc",
            [=](const Places&) {
                RecordSpec r { runningNote("take.wav") };
                // Only the stem of this path may be used. The result is called \"probe\", which
                // shows that the note was read, since the sound itself is take.wav, but it does
                // not go to /etc.
                r.note.stored = QStringLiteral("/etc/probe.wav");
                r.files["take.wav"] = capture(2.60);
                return r;
            },
            { { "probe (recovered).wav", 2.60 } } },
        { "a note naming a relative file",
            [=](const Places&) {
                RecordSpec r;
                r.form = NoteForm::Raw;
                // Unlike the absolute path under /etc, a relative one does not even lend its stem:
                // the expected name is take19, from the capture, and not probe2.
                r.raw = R"({"state":"running","stored":"probe2.wav","capture":"take19.wav"})";
                r.files["take19.wav"] = capture(2.75);
                return r;
            },
            { { "take19 (recovered).wav", 2.75 } } },
        { "a note naming a file above the voice folder",
            [=](const Places& p) {
                RecordSpec r { runningNote("take.wav") };
                // Joined as text, so the `..` stays in the note unresolved. A check that only
                // compares the start of the path with the voice folder would take it for a file
                // inside.
                r.note.stored = q(p.voice) + QStringLiteral("/../outside/above.wav");
                r.files["take.wav"] = capture(2.90);
                return r;
            },
            { { "above (recovered).wav", 2.90 } } },
        { "a note naming a file through a link out of the voice folder",
            [=](const Places& p) {
                RecordSpec r { runningNote("take.wav") };
                // As text this path lies inside the voice folder; only resolving the link shows
                // that it leads out. The link itself is listed as an entry that stays.
                r.note.stored = q(p.voice / "link" / "linked.wav");
                r.files["take.wav"] = capture(3.05);
                return r;
            },
            { { "linked (recovered).wav", 3.05 } }, { "link" } },
        { "a note naming the user's files as the take's",
            [=](const Places& p) {
                RecordSpec r;
                r.form = NoteForm::Raw;
                // Both paths are filled in by one arg() call, so a percent sign in the first
                // cannot be taken for the second marker. Neither `capture` nor `kept` names the
                // sound in the record, so take20.wav has to be found without them and the user's
                // files left alone.
                r.raw = QStringLiteral(
                    R"({"state":"not-stored","capture":"%1","kept":"../../../outside/bashrc","stored":"%2"})")
                            .arg(q(p.outside / "song.wav"), q(p.voice / "take20.wma"))
                            .toUtf8();
                r.files["take20.wav"] = capture(3.20);
                return r;
            },
            { { "take20 (recovered).wav", 3.20 } } },
        { "a note with a NUL in its path",
            [=](const Places& p) {
                RecordSpec r;
                r.form = NoteForm::Raw;
                r.raw = QStringLiteral(
                    R"({"state":"running","stored":"%1/nul\u0000.wma","capture":"take21.wav"})")
                            .arg(q(p.voice))
                            .toUtf8();
                r.files["take21.wav"] = capture(3.35);
                return r;
            },
            { { "take21 (recovered).wav", 3.35 } } },
        { "a note whose reservation is an empty file of the user's",
            [=](const Places& p) {
                RecordSpec r { runningNote("take22.wav") };
                r.note.stored = q(p.outside / "empty.wav");
                // The identity belongs to bashrc and not to the file at `stored`, so path and
                // reservation disagree. The take30 case in craftedRecords() covers a note where
                // both agree.
                r.note.reservation = fileIdentityOf(q(p.outside / "bashrc"));
                r.files["take22.wav"] = capture(3.50);
                return r;
            },
            { { "empty (recovered).wav", 3.50 } } },
        { "a WMA take cut inside its header",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message23.wma");
                const Bytes part = killedWmaPart(1.0);
                // The part has to be at least 200 bytes long for this range to be valid. Nothing
                // can be decoded from so little, so the expected length is -1, the value
                // secondsOf() gives for a file that does not read, and the name says \"damaged\"
                // instead of \"recovered\".
                r.files[".message23.wma.Cd34Ef"] = Bytes(part.begin(), part.begin() + 200);
                return r;
            },
            { { "message23 (damaged).wma", -1 } }, {}, true },
        { "a titled WAV take",
            [=](const Places& p) {
                RecordSpec r { runningNote("message24.wav") };
                reserve(r.note, p.voice / "message24.wma");
                // The title is expected twice: as the file's name in place of message24, and
                // inside the WAV under the tag \"comment\".
                r.note.title = QStringLiteral("Call the plumber");
                r.files["message24.wav"] = capture(3.65);
                return r;
            },
            { { "Call the plumber (recovered).wav", 3.65, "comment=Call the plumber" } } },
        { "a titled WMA take",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message25.wma");
                // In a WMA the same text is expected under the tag \"title\", where the WAV case
                // above has \"comment\".
                r.note.title = QStringLiteral("Meeting notes");
                r.files[".message25.wma.Gh56Ij"] = part25;
                return r;
            },
            { { "Meeting notes (recovered).wma", decodedSeconds(part25), "title=Meeting notes" } } },
        { "a take whose voice folder was renamed",
            [=](const Places& p) {
                RecordSpec r { runningNote() };
                // Set by hand, as reserve() would try to create a file in the folder under its old
                // name. Only the stem message26 is of use for the result.
                r.note.stored = q(p.voice.parent_path() / "old voice" / "message26.wma");
                r.files[".message26.wma.Kl78Mn"] = part26;
                return r;
            },
            { { "message26 (recovered).wma", decodedSeconds(part26) } } },
        { "a take that recorded nothing",
            [=](const Places& p) {
                // The record has a note but no sound. Neither a recovered file nor a remaining
                // entry is expected, so the empty reservation message27.wma should not be left
                // behind either.
                RecordSpec r { runningNote() };
                reserve(r.note, p.voice / "message27.wma");
                return r;
            },
            {} },
        { "a record a power cut left hidden, as it was being named, holding the take",
            [=](const Places& p) {
                // The folder's name comes last in the case, so the empty list and the false before
                // it are spelled out only to reach that position.
                RecordSpec r { runningNote("message28.wav") };
                reserve(r.note, p.voice / "message28.wma");
                r.files["message28.wav"] = capture(4.10);
                return r;
            },
            { { "message28 (recovered).wav", 4.10 } }, {}, false, ".20261201-101010-4242-abc" },
        { "a WAV take whose file an older copy replaced (a sync tool), all of it in its companion",
            [=](const Places& p) {
                RecordSpec r { runningNote("message36.wav") };
                reserve(r.note, p.voice / "message36.wma");
                // The note names the file the take held, which is gone: the copy is another file.
                r.note.captureIdentity = fileIdentityOf(q(p.outside / "song.wav"));
                r.files["message36.wav"] = capture(1.09);
                // The companion shares the stem and holds 3.30 seconds against the 1.09 of the
                // file under the note's name. The expected length of 3.30 therefore proves which
                // of the two was used, though the result is named message36 either way.
                r.files["message36.trans.wav"] = capture(3.30);
                return r;
            },
            { { "message36 (recovered).wav", 3.30 } } },
        { "a record an older build left in the journal's own folder, before records had an origin",
            [=](const Places& p) {
                RecordSpec r = olderBuildsRecord("message35.wav");
                // Called once the spec exists, because it writes the path and the reservation into
                // that spec's note.
                reserve(r.note, p.voice / "message35.wma");
                r.files["message35.wav"] = capture(1.15);
                return r;
            },
            { { "message35 (recovered).wav", 1.15 } } },
    };
}

// Records whose removal was cut, and notes and files crafted to name files of the user's as the
// take's own or to be published under a name or as bytes no take has.
std::vector<Case> craftedRecords()
{
    const auto capture = [](double seconds) { return killedCapture(seconds); };
    // An identity is read from the file as it stands when the setup runs. Files a setup makes
    // itself are therefore written before the note takes their identity.
    return {
        { "a record whose removal was cut once its take was in place",
            [=](const Places& p) {
                // The same state as message10 in journalStates(), but in a folder whose name
                // starts with \".done-\". The sound in place must stay and no second one may
                // appear.
                testing_support::writeFileBytes(p.voice / "message29.wma", finishedWma(1.30));
                return inPlaceRecord("message29.wav", p.voice / "message29.wma", 1.30);
            },
            {}, { "message29.wma" }, false, ".done-20261201-101010-4242-abc" },
        { "a record whose removal was cut after its note went, its sound still there",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "message37.wma", finishedWma(1.30));
                RecordSpec r;
                // Apart from its folder's name this looks like a record that lost its note, whose
                // sound would be recovered. Here the \".done-\" name has to be enough to tell that
                // the take is already in place; otherwise a second copy of its 1.30 seconds would
                // turn up.
                r.form = NoteForm::Missing;
                r.files["message37.wav"] = capture(1.30);
                return r;
            },
            {}, { "message37.wma" }, false, ".done-20261201-101010-4242-abc" },
        { "a take in place whose voice folder was renamed before its record went",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "message38.wma", finishedWma(1.40));
                RecordSpec r { runningNote("message38.wav") };
                r.note.state = TakeNote::State::Stored;
                r.note.stored = q(p.voice.parent_path() / "old voice" / "message38.wma");
                r.note.published = r.note.stored;
                // Both paths in the note point into the old folder, so only this identity, read
                // from the file at its present place, ties the note to message38.wma. Going by the
                // paths alone, the take would seem lost and be recovered again.
                r.note.publishedIdentity = fileIdentityOf(q(p.voice / "message38.wma"));
                r.files["message38.wav"] = capture(1.40);
                return r;
            },
            {}, { "message38.wma" } },
        { "a note naming an empty file of the user's by its whole identity as its reservation",
            [=](const Places& p) {
                RecordSpec r { runningNote("take30.wav") };
                r.note.stored = q(p.outside / "empty.wav");
                // Path and identity agree here, so comparing them cannot show that the file is not
                // the take's. It was not made by reserve() and so did not get its mark from there.
                r.note.reservation = fileIdentityOf(r.note.stored);
                r.files["take30.wav"] = capture(1.35);
                return r;
            },
            { { "empty (recovered).wav", 1.35 } } },
        { "a note naming an empty file of the voice folder without its birth as its reservation",
            [=](const Places& p) {
                testing_support::writeFileBytes(p.voice / "__init__.wma", {});
                RecordSpec r { runningNote("take31.wav") };
                r.note.stored = q(p.voice / "__init__.wma");
                r.note.reservation = fileIdentityOf(r.note.stored);
                // The rest of the identity still fits the file. With the birth unknown that must
                // not count as proof, so __init__.wma is expected to stay beside the recovered
                // sound.
                r.note.reservation.birth = 0;
                r.files["take31.wav"] = capture(1.45);
                return r;
            },
            { { "__init__ (recovered).wav", 1.45 } }, { "__init__.wma" } },
        { "a note naming a file of the user's as the take in place",
            [=](const Places& p) {
                RecordSpec r { runningNote("take32.wav") };
                r.note.state = TakeNote::State::Stored;
                r.note.stored = q(p.voice / "take32.wma");
                r.note.published = q(p.outside / "bashrc");
                // The identity is genuine, but it is that of bashrc, while nothing is put at
                // `stored`. If the note were believed, the take would count as in place and its
                // 1.55 seconds would be lost with the record.
                r.note.publishedIdentity = fileIdentityOf(r.note.published);
                r.files["take32.wav"] = capture(1.55);
                return r;
            },
            { { "take32 (recovered).wav", 1.55 } } },
        { "a note naming a sound of the voice folder without its birth as the take in place",
            [=](const Places& p) {
                // Another pitch and length than the take's, 880 Hz for 0.3 seconds against 440 Hz
                // for 1.65, so the two sounds cannot be confused.
                testing_support::writeFileBytes(p.voice / "song.wav", killedCapture(0.3, 880.0));
                RecordSpec r { runningNote("take33.wav") };
                r.note.state = TakeNote::State::Stored;
                r.note.stored = q(p.voice / "take33.wma");
                r.note.published = q(p.voice / "song.wav");
                r.note.publishedIdentity = fileIdentityOf(r.note.published);
                // As with take31, a match that lacks the birth is not enough: song.wav stays, and
                // the capture is recovered as a sound of its own.
                r.note.publishedIdentity.birth = 0;
                r.files["take33.wav"] = capture(1.65);
                return r;
            },
            { { "take33 (recovered).wav", 1.65 } }, { "song.wav" } },
        { "a title that would name a hidden file",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                // Traced to the expected name, the leading dots and slashes go, the slashes
                // between words become spaces and the space at the end is dropped, which leaves
                // \"local bin evil\". The .sh of the file gives way to .wav, as its bytes are a
                // WAV.
                r.note.title = QStringLiteral("../../.local/bin/evil ");
                r.files["evil.sh"] = capture(1.75);
                return r;
            },
            { { "local bin evil (recovered).wav", 1.75 } } },
        { "a finished WMA under another extension",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                r.note.title = QStringLiteral("Invoice 2026");
                // The bytes decide the extension, not the name: an .html holding a whole WMA comes
                // back as .wma.
                r.files["Invoice 2026.html"] = finishedWma(1.85);
                return r;
            },
            { { "Invoice 2026 (recovered).wma", 1.85 } } },
        { "a WMA cut inside its header under another extension",
            [=](const Places&) {
                RecordSpec r { runningNote() };
                const Bytes part = killedWmaPart(1.0);
                // Even 200 bytes must be enough to recognise a WMA, since the result is a .wma and
                // not a .sh. The note has no title or stored path set here, so the stem comes from
                // the file's name.
                r.files["message34.sh"] = Bytes(part.begin(), part.begin() + 200);
                return r;
            },
            { { "message34 (damaged).wma", -1 } }, {}, true },
    };
}

} // namespace take_recovery
