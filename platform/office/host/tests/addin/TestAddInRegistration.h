#pragma once

#include <cstdint>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/HResult.h"
#include "platform/office/host/tests/addin/TestAddIn.h"
#include "platform/office/pack/Registration.h"
#include "platform/registry/Registry.h"

namespace office_testing {

// Registers the test add-in into the test's hives as its own DllRegisterServer does, with the
// given LoadBehavior for the word processor.
inline void registerTestAddIn(int loadBehavior)
{
    void* library = dlopen(OFFICE_TEST_ADDIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    platform::registry::Registry::setValue(platform::registry::Hive::CurrentUser,
        platform::office::pack::addInKeyPath("Word", kTestAddInProgId), "LoadBehavior",
        std::int32_t(loadBehavior));
}

} // namespace office_testing
