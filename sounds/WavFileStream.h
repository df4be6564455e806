#pragma once

#include "platform/riff/RiffChunkWalker.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <cstdint>
#include <span>

namespace tellora {

// One open WAV file with a current position, as the WAV classes read and patch it. Every failure
// throws EInOutError naming the file. Two editors never change one file at once: reading takes a
// shared lock, editing an exclusive one, both refused at once (not waited for) when they collide.
// The RIFF chunk walker reads the chunks through it.
class TELLORA_SOUNDS_EXPORT WavFileStream : public platform::riff::ByteSource {
public:
    enum class Access {
        Read, // others may read at the same time
        ReadWrite, // nobody else may open the file through a WavFileStream meanwhile
    };

    WavFileStream(const QString& path, Access access);
    ~WavFileStream() override;
    WavFileStream(const WavFileStream&) = delete;
    WavFileStream& operator=(const WavFileStream&) = delete;

    // Reads up to out.size() bytes from the position and moves past them; fewer only at the end
    // of the file.
    std::size_t read(std::span<std::uint8_t> out);
    // Writes all of `bytes` at the position and moves past them; a short write (full disk, file
    // size limit) throws.
    void write(std::span<const std::uint8_t> bytes);
    void writeU32At(std::uint64_t offset, std::uint32_t value);

    std::uint64_t position() const { return fPosition; }
    void seek(std::uint64_t position) { fPosition = position; }
    void skip(std::uint64_t count) { fPosition += count; }
    std::uint64_t size() const override;
    // Extends the file to `length` bytes with the space taken on disk, so that writes below that
    // length cannot fail for want of space; a full disk or a file-size limit throws and leaves
    // the file as it was.
    void reserve(std::uint64_t length);
    // Cuts (or extends) the file to `length` bytes.
    void truncate(std::uint64_t length);

    // Moves [from, from + length) to `to` in blocks (the ranges may overlap); the position ends
    // somewhere inside the target range. EInOutError when the file has become shorter.
    void moveBytes(std::uint64_t from, std::uint64_t to, std::uint64_t length);

    // Reads at an offset without moving the position; fewer bytes only at the end of the file.
    std::size_t readSome(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // For the chunk walker: exactly out.size() bytes, else an errno (EIO when they are not there).
    int readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

    const QString& path() const { return fPath; }

private:
    [[noreturn]] void fail(const QString& what, int error) const;

    QString fPath;
    int fFile = -1;
    std::uint64_t fPosition = 0;
};

} // namespace tellora
