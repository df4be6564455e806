#pragma once

#include "platform/loader/LazyLibrary.h"

namespace platform::loader {

// The outside libraries that only some features need, each loaded at the first call of one of
// its functions (their forwarders live beside, one target each, named after the library): link
// the target, and use the library's functions as its header declares them. A feature that tells
// a missing library in its own words asks loads() first.
LazyLibrary& libzip(); // platform_loader_zip: zip archives
LazyLibrary& libcurl(); // platform_loader_curl: downloads
LazyLibrary& libpulse(); // platform_loader_pulse: the sound server
LazyLibrary& pocketsphinx(); // platform_loader_sphinx: speech to text, with
LazyLibrary& sphinxbase(); //   the library it stands on
LazyLibrary& speexdsp(); // platform_loader_speexdsp: denoise and automatic gain
LazyLibrary& gmime(); // platform_loader_gmime: mails, with
LazyLibrary& gobject(); //   the object system GMime stands on

} // namespace platform::loader
