#pragma once

// What the library of addin-pages/ shows other libraries, programs and tests.
#define TELLORA_ADDIN_PAGES_EXPORT __attribute__((visibility("default")))
