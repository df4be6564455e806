#pragma once

namespace tellora::fuzz {

// The Qt application object readers that draw or lay out text need: a QGuiApplication on the
// offscreen platform unless another is asked for, made once per process.
void ensureGuiApplication();

} // namespace tellora::fuzz
