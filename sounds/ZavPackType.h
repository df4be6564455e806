#pragma once

#include <cstdint>

namespace tellora {

// How a sound travels with its pictures: the pictures themselves, or a Flash movie made of them.
enum ZavPackType : std::uint8_t {
    sptPictures = 0,
    sptFlashMovie = 1,
};

} // namespace tellora
