#pragma once

#include "avi/KAviWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace zavrec {

// The component's answer to an AVI call made in the wrong state: createAvi while a writer
// exists, or an add while none does.
inline constexpr std::int32_t E_AVI_WRONG_STATE = static_cast<std::int32_t>(0xE7FB0205u);

// The recorder's place for its one AVI writer. The component's createAvi, addAviBitmap,
// addAviImage, addAviAudio and closeAvi forward here unchanged (strings as paths, an empty path
// for a null string) and return what they get. Results are HRESULT values: S_OK (0),
// E_AVI_WRONG_STATE, or the AVIERR codes of platform/vfw/AviErr.h:
//
//   AVIERR_BADHANDLE  an add after a createAvi that failed (a writer without an open AVI)
//   AVIERR_BADPARAM   no bitmap, not a bitmap we take, not a BMP file, no WAV path, frame length < 1
//   AVIERR_BADFORMAT  a picture of another size or format than the first, audio in another
//                     format than the first, or a WAV file that is malformed, cut short or not PCM
//   AVIERR_BADSIZE    the add would carry the file past the AVI 1.0 limit of one GiB; nothing of
//                     it is written and the AVI stays usable
//   AVIERR_FILEOPEN   createAvi: the target cannot be written; addAviAudio: the WAV cannot be
//                     opened (this spoils the AVI)
//   AVIERR_ERROR      an add after a failure that spoilt the AVI; closeAvi after one
//   AVIERR_FILEWRITE, AVIERR_FILEREAD  writing the AVI or reading a WAV failed half-way
//
// Only the parameter and format checks leave the AVI usable; any other failure spoils it: later
// adds answer AVIERR_ERROR and closeAvi removes the unfinished file. A finished file appears under
// the target's name only when closeAvi succeeds. No lock: the calls come from one thread.
class AviWriterSlot {
public:
    // maxFileSize lowers the AVI 1.0 size limit (tests).
    explicit AviWriterSlot(std::uint64_t maxFileSize = platform::vfw::kAvi10MaxFileSize);

    // Creates the writer with frameLength ms a frame and opens target. A failure keeps the
    // writer (without an AVI) until closeAvi.
    std::int32_t createAvi(const std::filesystem::path& target, std::int32_t frameLength);
    // bitmap: see KAviWriter (a handle to a packed device-independent bitmap). duration in ms.
    std::int32_t addAviBitmap(std::uintptr_t bitmap, std::int32_t duration);
    std::int32_t addAviImage(const std::filesystem::path& bmpFile, std::int32_t duration);
    // startPos in ms from the start of the video; audio already written past it is kept and the
    // new samples follow it.
    std::int32_t addAviAudio(const std::filesystem::path& filepath, std::int32_t startPos);
    // Finishes the AVI and drops the writer; S_OK also when there is none.
    std::int32_t closeAvi();

    const KAviWriter* writer() const { return fWriter.get(); }

private:
    std::uint64_t fMaxFileSize;
    std::unique_ptr<KAviWriter> fWriter;
};

} // namespace zavrec
