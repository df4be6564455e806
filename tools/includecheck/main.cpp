// tellora-includecheck [--stamp <file> --depfile <file>] <repository root> <layer table>: lists
// every #include of the tree that goes against the layer table the build wrote, and fails when
// there is one. As a build step it is given a stamp, written only when the tree passes, and a
// depfile naming every folder and file it read, so the build runs it again only when one of them
// changes (a folder changes when a file is added to it or removed).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/includecheck/IncludeChecker.h"

namespace {

// A path as a Makefile-style dependency list spells it: spaces, '#' and '$' escaped.
std::string depfileEscaped(const std::string& path)
{
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

bool writeDepfile(
    const std::string& depfile, const std::string& stamp, const std::vector<std::string>& inputs)
{
    std::ofstream out(depfile, std::ios::trunc);
    out << depfileEscaped(stamp) << ":";
    for (const std::string& input : inputs)
        out << " \\\n  " << depfileEscaped(input);
    out << "\n";
    return static_cast<bool>(out.flush());
}

int usage()
{
    std::cerr
        << "usage: tellora-includecheck [--stamp <file> --depfile <file>] <repository root> <layer table>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string stamp, depfile;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--stamp" || arg == "--depfile") && i + 1 < argc)
            (arg == "--stamp" ? stamp : depfile) = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || stamp.empty() != depfile.empty())
        return usage();
    const std::string& root = positional[0];
    const std::string& tablePath = positional[1];

    std::ifstream in(tablePath);
    if (!in) {
        std::cerr << "tellora-includecheck: cannot read " << tablePath << "\n";
        return 2;
    }
    std::string error;
    const auto table = includecheck::LayerTable::read(in, error);
    if (!table) {
        std::cerr << "tellora-includecheck: " << tablePath << ": " << error << "\n";
        return 2;
    }
    std::vector<std::filesystem::path> read;
    const auto violations = includecheck::checkIncludes(root, *table, &read);
    for (const auto& v : violations) {
        const char* open = v.angled ? "<" : "\"";
        const char* close = v.angled ? ">" : "\"";
        std::cout << v.file << ":" << v.line << ": #include " << open << v.included << close << ": "
                  << v.reason << "\n";
    }
    if (!violations.empty()) {
        std::cout << violations.size() << " include(s) against the layers\n";
        return 1;
    }
    if (!stamp.empty()) {
        std::vector<std::string> inputs;
        for (const auto& path : read)
            inputs.push_back(std::filesystem::absolute(path).lexically_normal().generic_string());
        if (!writeDepfile(depfile, stamp, inputs) || !std::ofstream(stamp, std::ios::trunc).flush()) {
            std::cerr << "tellora-includecheck: cannot write " << stamp << " or " << depfile << "\n";
            return 2;
        }
    }
    return 0;
}
