#pragma once

// What the library of shell/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_SHELL_EXPORT; everything else stays hidden (see cmake/TelloraLibrary.cmake).
#define TELLORA_SHELL_EXPORT __attribute__((visibility("default")))
