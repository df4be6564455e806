// tellora-includecheck <repository root> <layer table>: lists every #include of the tree that goes
// against the layer table the build wrote, and fails when there is one.
#include <fstream>
#include <iostream>

#include "tools/includecheck/IncludeChecker.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tellora-includecheck <repository root> <layer table>\n";
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "tellora-includecheck: cannot read " << argv[2] << "\n";
        return 2;
    }
    std::string error;
    const auto table = includecheck::LayerTable::read(in, error);
    if (!table) {
        std::cerr << "tellora-includecheck: " << argv[2] << ": " << error << "\n";
        return 2;
    }
    const auto violations = includecheck::checkIncludes(argv[1], *table);
    for (const auto& v : violations)
        std::cout << v.file << ":" << v.line << ": #include \"" << v.included << "\": " << v.reason << "\n";
    if (!violations.empty())
        std::cout << violations.size() << " include(s) against the layers\n";
    return violations.empty() ? 0 : 1;
}
