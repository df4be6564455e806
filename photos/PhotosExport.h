#pragma once

// What the library of photos/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_PHOTOS_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_PHOTOS_EXPORT __attribute__((visibility("default")))
