#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "sounds/SoundMgr.h"

#include <dlfcn.h>

using namespace tellora;

namespace {

// The test library, loaded once and never unloaded, as the add-in stays loaded in its host.
void* sharedStateFunction(const char* name)
{
    static void* module = dlopen(TELLORA_SHARED_STATE_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    return dlsym(module, name);
}

void* call(const char* name)
{
    auto* function = reinterpret_cast<void* (*)()>(sharedStateFunction(name));
    if (!function) {
        ADD_FAILURE() << "no " << name << " in the test library";
        return nullptr;
    }
    return function();
}

} // namespace

// A program and a library it loads at run time see one sound manager and one settings instance,
// whichever of the two made them.
TEST(SharedStateTest, ALoadedLibrarySeesTheProgramsSoundManagerAndSettings)
{
    AppProps* props = AppProps::createInstance(AppProps::kMainModule);
    SoundMgr& manager = SoundMgr::getInstance();
    EXPECT_EQ(call("sharedStateSoundMgr"), &manager);
    EXPECT_EQ(call("sharedStateAppProps"), props);
    SoundMgr::freeInstance();
    EXPECT_EQ(call("sharedStateSoundMgr"), nullptr) << "the library still sees a freed manager";
}

TEST(SharedStateTest, TheProgramSeesTheManagerALoadedLibraryMade)
{
    ASSERT_EQ(SoundMgr::getLiveInstance(), nullptr);
    void* made = call("sharedStateMakeSoundMgr");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(SoundMgr::getLiveInstance(), made);
    EXPECT_EQ(&SoundMgr::getInstance(), made);
    SoundMgr::freeInstance();
}
