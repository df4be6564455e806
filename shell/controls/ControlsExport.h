#pragma once

// What the library of shell/controls/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_CONTROLS_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_CONTROLS_EXPORT __attribute__((visibility("default")))
