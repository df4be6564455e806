#pragma once

// What the library of wizards/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_WIZARDS_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_WIZARDS_EXPORT __attribute__((visibility("default")))
