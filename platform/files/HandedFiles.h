#pragma once

#include <filesystem>
#include <functional>
#include <optional>

// A recording's files handed over by their open files, not by their names, between the program
// that runs a take and the recorder's writers in its process. A name can come to denote another
// file at any moment (an older copy a sync tool renames over it, a pipe put in its place, the name
// removed): a file made under a name and then opened again by that name may be another file. So
// the side that makes a take's file keeps it open from that moment and hands over the open file:
//   - the program made the file a writer is to write (the working WAV of a take, made exclusively
//     in the take's record) and gives it: the writer given that name writes that very file;
//   - a writer makes its own file (the WMA writer's working file beside the name it becomes) and
//     tells so: the program that awaits the name holds that very file.
// Keyed by the name as the writer is given it. Each side keeps a descriptor of its own. No Qt; one
// table for the whole process, however many of its libraries hold a copy of this code.
namespace platform::files::handed {

// The program: the file it made under path, open as fd, is the one the writer given path writes.
// Kept (a descriptor of its own) until withdrawn.
void give(const std::filesystem::path& path, int fd);
// The writer: the file given for path, opened anew for reading and writing (a position of its
// own); -1 when none was given (the writer opens the name as it would).
int openGiven(const std::filesystem::path& path);

// The program: a writer will make the file it writes under (or beside, to be renamed to) path.
void await(const std::filesystem::path& path);
// The writer: it made the file it writes for path, open as fd, now known as name: kept (a
// descriptor of its own) when a program awaits path, else nothing.
void made(const std::filesystem::path& path, int fd, const std::filesystem::path& name);
struct Made {
    int fd = -1; // the caller's own descriptor, read-only
    std::filesystem::path name; // the name the writer made it under
};
// The program: the file made for path, once a writer made it (each ask its own descriptor).
std::optional<Made> madeFor(const std::filesystem::path& path);

// Either side is done with path: what was kept for it goes.
void withdraw(const std::filesystem::path& path);

// For tests that put another file under a take's name the moment the file was made: called with
// that name each time a file is handed over (given, or made for an awaited path), on the thread
// that made it, before anybody writes it. Empty for none.
void setObserver(std::function<void(const std::filesystem::path& name)> observer);

// A name that denotes the file open as fd whatever names it bears meanwhile (/proc/self/fd/N);
// empty where the process cannot see its own open files that way.
std::filesystem::path nameOfOpen(int fd);

} // namespace platform::files::handed
