#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Working files that say whether anybody still writes them.
//
// Every file the system writes under a working name beside the file it will become (a take or a
// conversion renamed over its target when complete, a copy or a save renamed or linked into
// place) is held open, from the moment it has its name until it is renamed or removed, under an
// exclusive flock(2) of its writer. The lock belongs to the writer's open file: it ends when the
// writer lets go of the file and when the writer's process ends in any way (a kill, a crash, a
// power loss). A working file whose lock nobody holds is therefore abandoned: its writer died, or
// gave it up on purpose (the recording's WMA writer does so on a full disk, keeping what it wrote),
// and what it holds is all it will ever hold. A file being written now is never taken for one.
//
// The working names, the only two families the system writes (both hidden, mode 0600):
//   .<target file name>.XXXXXX      six letters or digits: a file written whole and renamed over
//                                   its target (platform::wmf::TempFileTarget: WMA takes, the
//                                   conversions, WMA copies)
//   .<target file name>.copy-<hex>  one to eight lower-case hex digits: a copy of a file or a
//                                   file's new content (common/PosixFiles: copyFile, replaceContent)
// where <target file name> is the target's whole file name, extension included
// (".message7.wma.Ab3xZ9" beside "message7.wma").
//
// A name is no proof: other programs write hidden files of the same shapes (rsync's temporary
// files, a user's ".interview.wav.backup"). Every working file therefore carries the system's own
// mark, an extended attribute given to it before it has its name, which says what it is for (a
// working file that is disposable once abandoned, or the part of a take, which is kept until the
// take is recovered) and which file it was given to: its device, inode and birth time. A copy
// made with the attributes (cp -a, rsync -X, a backup of a file left by an older build) is another
// file and its mark names the original, so it proves nothing; nor does a mark that names no file
// (an older build's). Only a file whose mark names the file itself, birth time included, is ever
// taken for a leftover: where the file system keeps no birth time (ext4 with small inodes, ext2/3,
// NFS), a backup restored onto the inode number the working file had would carry a mark naming
// itself, so there the mark proves nothing and working files stay; where it keeps no extended
// attributes, working files carry no mark and stay too.
//
// No Qt and no state: any thread of any program may ask.
namespace platform::files {

// A working file beside its target, created and locked as one step, and held until commit or
// removal. Moves; never copies.
class InProgressFile {
public:
    enum class Kind {
        Whole, // .<name>.XXXXXX: a conversion or a file written whole
        Copy, // .<name>.copy-<hex>
        Take, // .<name>.XXXXXX, the part of a take that is being recorded: never disposable
    };

    // Creates a fresh working file of `kind` beside `target` (in the target's folder; "." when it
    // names none), exclusively (never an existing name), mode 0600, opened for reading and
    // writing, and locked before any other process can see it under its name (where the file
    // system creates unnamed files; elsewhere the moment between creating and locking is a few
    // system calls long). Throws std::system_error with the errno when it cannot be made.
    static InProgressFile createBeside(const std::filesystem::path& target, Kind kind = Kind::Whole);
    // A fresh working name of `kind` beside `target`, for a caller that writes the name down
    // before the file exists (createAs makes it).
    static std::filesystem::path nameBeside(const std::filesystem::path& target, Kind kind);
    // The working file under `name` (from nameBeside), made as createBeside makes one; throws
    // std::system_error with EEXIST when the name is taken.
    static InProgressFile createAs(const std::filesystem::path& name, Kind kind);

    InProgressFile() = default;
    InProgressFile(InProgressFile&& other) noexcept;
    InProgressFile& operator=(InProgressFile&& other) noexcept;
    InProgressFile(const InProgressFile&) = delete;
    InProgressFile& operator=(const InProgressFile&) = delete;
    // Lets go as release() does: a working file still held at the end is left, abandoned.
    ~InProgressFile();

    const std::filesystem::path& path() const { return fPath; }
    // The open file (read and write); -1 once let go of. Writing through another open file of the
    // same file (FFmpeg's own) is fine: the lock is this one's.
    int fd() const { return fFd; }
    bool isHeld() const { return fFd >= 0; }

    // Lets go of the file: closes it, which ends the lock, and leaves it under its name. Call it
    // after the file was renamed into place, or to leave it behind on purpose, abandoned.
    void release();
    // Removes the file and then lets go of it, so nobody finds it unlocked under its name.
    void remove();

    // Puts the complete file in place under `target`, which must name nothing yet: its bytes reach
    // the disk first, then it gets the name in a way that fails on an existing name (a file, a
    // folder, a symbolic link: nothing is replaced, nothing is followed; NameWithoutReplacing.h,
    // also where the file system keeps no hard links), and the working name goes. EEXIST when the
    // name is taken, the file then stays held for another name; any other error leaves it held
    // too. The folder is synced after: its error, when folderSync is given, is put there (the file
    // has its name either way, and is let go of); a caller that must know the name reached the
    // disk asks for it.
    std::error_code publishAs(const std::filesystem::path& target, std::error_code* folderSync = nullptr);
    // Renames the complete file over `target`, after its bytes reached the disk, and syncs the
    // folder, so that a power loss right after leaves either the old file or the whole new one.
    // folderSync as for publishAs.
    std::error_code replace(const std::filesystem::path& target, std::error_code* folderSync = nullptr);
    // Both take the system's mark off once the bytes are on the disk, just before the file gets its
    // final name: a finished file, and any copy of it a user makes with its attributes (cp -a,
    // rsync -X), carries none. A file that keeps its working name gets it back.

private:
    InProgressFile(std::filesystem::path path, int fd);

    std::filesystem::path fPath;
    int fFd = -1;
};

// What the system's mark on a file says it is (InProgressFile::Kind); nullopt for a file without
// the mark (not ours, or a file system without extended attributes), for a link, and for a file
// whose mark names another file (a copy) or no file at all (an older build's mark).
std::optional<InProgressFile::Kind> workingMark(const std::filesystem::path& file);

// Gives a regular file (never followed through a link) the system's mark of `kind`, naming the
// file itself: for a working file moved to another file system by a copy, which is a new file and
// a working file as much as the one it replaces. Nothing where the file system keeps no marks.
void markAsWorking(const std::filesystem::path& file, InProgressFile::Kind kind);

// True when `file` is a regular file (not followed through a symbolic link) whose lock nobody
// holds: its writer is gone. False while any process, this one included, holds it as an
// InProgressFile, and when it is missing, is no regular file or cannot be opened for reading
// (another user's file: nothing can be told). Asking takes the lock for a moment and gives it back
// at once; a live writer never waits for it nor notices it.
bool isAbandoned(const std::filesystem::path& file);

// The target file name a working name stands beside ("message7.wma" for ".message7.wma.Ab3xZ9"
// and for ".message7.wma.copy-1f2e"); nullopt for a name of neither family.
std::optional<std::string> workingFileTarget(const std::string& fileName);

// The abandoned working files beside `target` (both families, named after the target's file name),
// sorted by name, found by their names and the system's mark of any kind (by the names alone where
// the file system keeps no marks). A file being written now is never among them, nor a file
// without the mark where the file system keeps marks (a user's copy of a finished file).
std::vector<std::filesystem::path> abandonedBeside(const std::filesystem::path& target);

// The abandoned working files beside `target` that carry the system's mark of a disposable working
// file (Whole or Copy), sorted by name: what a writer of target that was killed left, which nobody
// will ever finish. Never the part of a take, never a file without the mark (on a file system that
// keeps no marks nothing is found), never a file being written now.
std::vector<std::filesystem::path> disposableBeside(const std::filesystem::path& target);

// Every abandoned working file in `folder` (not its sub-folders) that carries the system's mark of
// a disposable working file (Whole or Copy; never the part of a take), whatever target it stands
// beside, sorted by name; workingFileTarget() names the target of each. Empty when the folder
// cannot be read. A hidden file of another program's with such a name is never among them.
std::vector<std::filesystem::path> abandonedIn(const std::filesystem::path& folder);

} // namespace platform::files
