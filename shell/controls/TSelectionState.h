#pragma once

namespace tellora {

// The colour an icon of a colourised image list is drawn in.
enum TSelectionState { ssNormal = 0, ssSelected = 1, ssDisabled = 2 };

} // namespace tellora
