#pragma once

// What the library of sounds/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_SOUNDS_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_SOUNDS_EXPORT __attribute__((visibility("default")))
