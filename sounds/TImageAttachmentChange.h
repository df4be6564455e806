#pragma once

namespace tellora {

// What happened to the photos of a sound, for whoever keeps the photos' files.
enum TImageAttachmentChange : int {
    iacAdd = 0,
    iacDelete = 1,
    iacRearrange = 2,
};

} // namespace tellora
