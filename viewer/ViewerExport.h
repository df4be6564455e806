#pragma once

// What the library of viewer/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_VIEWER_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_VIEWER_EXPORT __attribute__((visibility("default")))
