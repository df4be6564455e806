#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "testing/ExternalProgram.h"

// The entries of an office package as unzip and xmllint read them, independently of our package.
namespace office_testing {

// unzip reads brackets in a name as a pattern.
inline std::string literal(const std::string& name)
{
    std::string escaped;
    for (const char c : name) {
        if (c == '[' || c == ']')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

inline std::string entryOf(const QString& docx, const std::string& name)
{
    const auto out = testing_support::runProgram({ "unzip", "-p", docx.toStdString(), literal(name) });
    EXPECT_EQ(out.exitCode, 0) << name << ": " << out.err;
    return out.out;
}

inline std::set<std::string> entriesOf(const QString& docx)
{
    const auto out = testing_support::runProgram({ "unzip", "-Z1", docx.toStdString() });
    std::set<std::string> names;
    size_t from = 0;
    for (size_t to; (to = out.out.find('\n', from)) != std::string::npos; from = to + 1)
        names.insert(out.out.substr(from, to - from));
    return names;
}

// An XML entry in canonical form, as xmllint reads it.
inline std::string canonical(const QString& docx, const std::string& name)
{
    const auto out = testing_support::runProgram(
        { "sh", "-c", "unzip -p \"$0\" \"$1\" | xmllint --c14n -", docx.toStdString(), literal(name) });
    EXPECT_EQ(out.exitCode, 0) << name << ": " << out.err;
    return out.out;
}

} // namespace office_testing
