#pragma once

// What the library of swfviewer/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_SWFVIEWER_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_SWFVIEWER_EXPORT __attribute__((visibility("default")))
