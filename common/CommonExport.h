#pragma once

// What the library of common/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_COMMON_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_COMMON_EXPORT __attribute__((visibility("default")))
