/*
 * Holds at most one KAviWriter, whose presence is the whole state: creating is refused while it
 * exists, adds are refused while it does not, and other calls go through to it with its result
 * handed back.
 */
#include "avi/AviWriterSlot.h"

namespace zavrec {

AviWriterSlot::AviWriterSlot(std::uint64_t maxFileSize)
    : fMaxFileSize(maxFileSize)
{
}

std::int32_t AviWriterSlot::createAvi(const std::filesystem::path& target, std::int32_t frameLength)
{
    if (fWriter)
        return E_AVI_WRONG_STATE;
    fWriter = std::make_unique<KAviWriter>(frameLength, fMaxFileSize);
    return fWriter->open(target);
}

std::int32_t AviWriterSlot::addAviBitmap(std::uintptr_t bitmap, std::int32_t duration)
{
    return fWriter ? fWriter->addBitmap(bitmap, duration) : E_AVI_WRONG_STATE;
}

std::int32_t AviWriterSlot::addAviImage(const std::filesystem::path& bmpFile, std::int32_t duration)
{
    return fWriter ? fWriter->addImage(bmpFile, duration) : E_AVI_WRONG_STATE;
}

std::int32_t AviWriterSlot::addAviAudio(const std::filesystem::path& filepath, std::int32_t startPos)
{
    return fWriter ? fWriter->addAudio(filepath, startPos) : E_AVI_WRONG_STATE;
}

std::int32_t AviWriterSlot::closeAvi()
{
    // Emptied before close() runs, so createAvi is accepted again even when closing fails.
    const auto writer = std::move(fWriter);
    return writer ? writer->close() : platform::vfw::AVI_OK;
}

} // namespace zavrec
