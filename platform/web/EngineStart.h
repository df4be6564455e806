#pragma once

namespace platform::web {

// The browser engine's start in this process. The engine starts at the first page a program shows
// and reads its switches from the environment then; a program that may show a page calls
// prepareEngineStart() first thing in main, before its application object and before any thread
// of its own starts (the environment is changed here, which is safe only while no other thread
// reads it).
//
// Run as root (effective user 0), the engine's sandbox cannot start, and the engine would end the
// whole process at the first page: there the engine is told to start without its sandbox, unless
// the user's environment already says how it starts. Other users keep the sandbox.
void prepareEngineStart();

// Whether the engine of this process starts without its sandbox (as root, or told so by the
// user's environment).
bool engineStartsWithoutSandbox();

} // namespace platform::web
