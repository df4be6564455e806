/*
 * Decodes two files side by side, a chunk of samples at a time, and stops at the first difference.
 * Each reader fills its own buffer; the part both have is compared and dropped, and the longer
 * remainder is carried into the next round.
 */
#include "sounds/takes/SameSound.h"

#include "platform/wmf/PcmReader.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace tellora {

bool holdTheSameSound(const QString& first, const QString& second)
{
    try {
        platform::wmf::PcmReader a(QFile::encodeName(first).toStdString());
        platform::wmf::PcmReader b(QFile::encodeName(second).toStdString());
        if (!(a.format() == b.format()))
            return false;
        constexpr std::size_t kChunk = 16 * 1024;
        std::vector<std::int16_t> fromA(kChunk);
        std::vector<std::int16_t> fromB(kChunk);
        std::size_t heldA = 0;
        std::size_t heldB = 0;
        bool any = false;
        for (;;) {
            // Each reader may hand out fewer samples than asked: the two are compared as far as
            // both have read, and what one read beyond waits for the other.
            const std::size_t gotA = heldA < kChunk ? a.readSamples(fromA.data() + heldA, kChunk - heldA) : 0;
            const std::size_t gotB = heldB < kChunk ? b.readSamples(fromB.data() + heldB, kChunk - heldB) : 0;
            heldA += gotA;
            heldB += gotB;
            // If a gives 16384 samples and b 10000, then 10000 are compared, 6384 of a stay and
            // b's buffer is empty; the next round asks a for 10000 and b for 16384.
            const std::size_t both = std::min(heldA, heldB);
            // One side had room and got nothing, so it has ended. Samples left on the other side
            // make that one longer, and two files without a single sample answer false.
            if (both == 0)
                return any && heldA == 0 && heldB == 0;
            if (!std::equal(fromA.begin(), fromA.begin() + static_cast<std::ptrdiff_t>(both), fromB.begin()))
                return false;
            any = true;
            // The ranges may overlap; a forward copy is correct here because the destination
            // starts before the source.
            std::copy(fromA.begin() + static_cast<std::ptrdiff_t>(both),
                fromA.begin() + static_cast<std::ptrdiff_t>(heldA), fromA.begin());
            std::copy(fromB.begin() + static_cast<std::ptrdiff_t>(both),
                fromB.begin() + static_cast<std::ptrdiff_t>(heldB), fromB.begin());
            heldA -= both;
            heldB -= both;
        }
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tellora
