#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace platform::lame {

// The functions a shared library exports, read from its dynamic symbol table without loading
// it. A library the user points us at is only loaded once it is known to offer what we call,
// so a stray file never gets its initialisers run. nullopt (with the reason in why) when the
// file is not a shared library for this machine or its table cannot be read.
std::optional<std::set<std::string>> elfExportedFunctions(
    const std::filesystem::path& library, std::string& why);

} // namespace platform::lame
