#pragma once

namespace tellora {

// The drawing states of a speed button, in the order of the images of its glyph strip:
// up, disabled, down (pressed while the mouse is held) and exclusive (stays down).
enum TButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

} // namespace tellora
