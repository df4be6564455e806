#pragma once

// What the library of transcription/ shows other libraries, programs and tests: its classes and free
// functions carry TELLORA_TRANSCRIPTION_EXPORT; everything else stays hidden (see
// cmake/TelloraLibrary.cmake).
#define TELLORA_TRANSCRIPTION_EXPORT __attribute__((visibility("default")))
