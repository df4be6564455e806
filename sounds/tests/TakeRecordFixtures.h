#pragma once

#include "sounds/takes/TakeNote.h"
#include "sounds/takes/TakeRecord.h"
#include "testing/RiffBuilder.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Records of the take journal as programs leave them behind, made by the tests themselves: the
// working files a killed take leaves (a PCM capture whose header never got its sizes, the part of a
// WMA take its writer had flushed, a finished WMA not yet put in place) and notes in every state
// a later start may meet: written whole, cut short, missing, no regular file, crafted.
namespace take_fixtures {

namespace fs = std::filesystem;
using testing_support::Bytes;

// A WAV as the recorder leaves it when its program is killed: the header written at the start
// with sizes of zero, then the samples (22050 Hz mono).
Bytes killedCapture(double seconds, double frequency = 440.0);
// The bytes on disk of a WMA take whose writer was killed after `seconds`: the header without
// sizes and every packet written so far.
Bytes killedWmaPart(double seconds);
// A finished WMA of `seconds`.
Bytes finishedWma(double seconds);
// How long the sound is that the decoders read from a WMA take's bytes (a killed part loses what
// its writer had not yet flushed as a whole packet).
double decodedSeconds(const Bytes& wma);

// How the note of a record is left.
enum class NoteForm {
    Written, // the note as the program wrote it
    Missing, // never written, or lost
    CutShort, // the first half of it (a power loss during a rewrite)
    Folder, // a folder where the note should be: nothing can read it
    Fifo, // a named pipe under the note's name: a reader that blocks would hang
    Huge, // far larger than any note
    Raw, // the bytes given
};

struct RecordSpec {
    tellora::TakeNote note;
    NoteForm form = NoteForm::Written;
    QByteArray raw;
    // The record's files, by name.
    std::map<std::string, Bytes> files;
    // The machine its origin names, as the journal writes it when it makes the record; none for a
    // folder the journal did not make.
    std::optional<QByteArray> origin = tellora::TakeRecord::thisMachine();
};

// Makes the record in root (the journal's folder) under name, unlocked, as a program that ended
// leaves it. Answers its folder.
fs::path makeRecord(const fs::path& root, const RecordSpec& made, const std::string& name);

// A process id no process has: the kernel gives none this high.
constexpr long long kGoneProcess = 2147483646;

// An empty file at file, as an earlier build's take reserved its name (carrying the suite's
// reservation mark of this boot and the process holder, by default one that is gone), and the
// note's reservation naming it.
void reserve(tellora::TakeNote& note, const fs::path& file, long long holder = kGoneProcess);

// The length in seconds of a sound file, a WAV's as sox counts its samples, any other as ffprobe
// reads it; -1 when it does not read.
double secondsOf(const fs::path& file);
// A tag of the file's format as ffprobe reads it ("title", "description").
std::string tagOf(const fs::path& file, const std::string& tag);

// Every file below folder (hidden ones too, links not followed), with its bytes; a link shows as
// "-> target".
std::map<std::string, std::string> snapshot(const fs::path& folder);

} // namespace take_fixtures
