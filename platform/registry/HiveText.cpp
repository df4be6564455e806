/*
 * Turns a hive tree into line-based text and back. Parsing takes one line at a time: a section
 * line picks the current key, creating it if needed, and the value lines after it go into that
 * key. A line that cannot be used clears the clean flag and parsing goes on, so the caller still
 * gets the rest of the tree. Formatting walks the tree depth first, parents before children. Both
 * directions rely on escaping, which keeps quotes, separators and line breaks out of names and
 * texts.
 */
#include "platform/registry/HiveText.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace platform::registry {

namespace {

// The leading semicolon makes parse skip this line, so a rewrite does not pile up headers.
constexpr std::string_view kHeader
    = "; Brellion registry hive: one value a line, names and texts %XX-escaped\n";
// Binary values are written in lower case and escapes in upper case; hexValue reads both.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kEscapeDigits[] = "0123456789ABCDEF";

bool mustEscape(unsigned char c)
{
    if (c < 0x20 || c >= 0x7f)
        return true;
    // These bytes carry the line structure. Leaving one out here would break the plain searches
    // for a closing quote or a backslash, and unescape would refuse the text.
    switch (c) {
    case '%':
    case '"':
    case '\\':
    case '[':
    case ']':
    case '=':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted, escaped text at the start of `text`; moves `text` past the closing quote.
bool readQuoted(std::string_view& text, std::string& out)
{
    if (text.empty() || text.front() != '"')
        return false;
    // The first quote ends the text, since a quote inside it is written as %22.
    const std::size_t close = text.find('"', 1);
    if (close == std::string_view::npos)
        return false;
    if (!HiveText::unescape(text.substr(1, close - 1), out))
        return false;
    text.remove_prefix(close + 1);
    return true;
}

std::optional<Value> parseValue(std::string_view text)
{
    if (text.starts_with("str:")) {
        text.remove_prefix(4);
        std::string s;
        // Anything after the closing quote spoils the line.
        if (!readQuoted(text, s) || !text.empty())
            return std::nullopt;
        return Value(std::move(s));
    }
    if (text.starts_with("int:")) {
        text.remove_prefix(4);
        std::int32_t n = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        // from_chars stops at the first character that does not fit, so 12x parses as 12 and is
        // caught by the end check; a number outside 32 bits comes back as an error.
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return Value(n);
    }
    if (text.starts_with("bin:")) {
        text.remove_prefix(4);
        // Two digits make a byte. No digits at all is a valid, empty binary value.
        if (text.size() % 2 != 0)
            return std::nullopt;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(text.size() / 2);
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const int high = hexValue(text[i]);
            const int low = hexValue(text[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        return Value(std::move(bytes));
    }
    return std::nullopt;
}

// The key named by a section line's inside ("Software\Brellion"); null when it cannot be read
// (tooDeep tells a path of more than HiveKey::kMaxDepth keys).
HiveKey* sectionKey(HiveKey& root, std::string_view inside, bool& tooDeep)
{
    HiveKey* key = &root;
    if (inside.empty())
        return key;
    for (std::size_t depth = 1;; ++depth) {
        // Tested before the name is read, so 512 names are accepted and the 513th ends the walk.
        if (depth > HiveKey::kMaxDepth) {
            tooDeep = true;
            return nullptr;
        }
        const std::size_t separator = inside.find('\\');
        std::string name;
        // An empty name, as from a doubled or trailing backslash, is refused. Keys already added
        // for earlier names of the path stay in the tree.
        if (!HiveText::unescape(inside.substr(0, separator), name) || name.empty())
            return nullptr;
        key = &key->subKey(name);
        if (separator == std::string_view::npos)
            return key;
        inside.remove_prefix(separator + 1);
    }
}

// Expects path already escaped and hands it back unchanged. A key without values still gets its
// section line, which is what keeps it in existence after a reload.
void formatKey(const HiveKey& key, std::string& path, std::string& out)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [name, value] : key.values()) {
        // The unnamed value is written as @, because parse refuses an empty quoted name.
        if (name.empty())
            out += '@';
        else
            out += '"' + HiveText::escape(name) + '"';
        out += '=';
        if (const auto* s = std::get_if<std::string>(&value)) {
            out += "str:\"" + HiveText::escape(*s) + '"';
        } else if (const auto* n = std::get_if<std::int32_t>(&value)) {
            out += "int:" + std::to_string(*n);
        } else {
            out += "bin:";
            for (std::uint8_t b : std::get<std::vector<std::uint8_t>>(value)) {
                out += kHexDigits[b >> 4];
                out += kHexDigits[b & 0x0f];
            }
        }
        out += '\n';
    }
    for (const auto& sub : key.subKeys()) {
        // One path buffer serves the whole recursion: with path A and sub-key B it grows to A\B
        // for the call and is cut back to A for the next sibling.
        const std::size_t mark = path.size();
        if (!path.empty())
            path += '\\';
        path += HiveText::escape(sub->name());
        formatKey(*sub, path, out);
        path.resize(mark);
    }
}

} // namespace

std::string HiveText::escape(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (mustEscape(c)) {
            // For example, the byte 0x3d (=) becomes %3D.
            out += '%';
            out += kEscapeDigits[c >> 4];
            out += kEscapeDigits[c & 0x0f];
        } else {
            out += ch;
        }
    }
    return out;
}

bool HiveText::unescape(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '%') {
            // Two characters must follow the percent sign: in a%4 it stands at 1, and 1 + 2
            // reaches the size 3, so the text is refused.
            if (i + 2 >= text.size())
                return false;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            // Together with the loop's own step this passes the three characters of the escape.
            i += 2;
            continue;
        }
        // Where char is signed, a raw UTF-8 byte would be negative and fail the control character
        // test below without this cast.
        const auto c = static_cast<unsigned char>(ch);
        // Raw UTF-8 from a hand-edited file is taken as it stands; structure bytes are not.
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '[' || c == ']' || c == '=')
            return false;
        out += ch;
    }
    return true;
}

HiveText::Parsed HiveText::parse(std::string_view text)
{
    Parsed parsed;
    // Lines before any section belong to the root; after an unreadable section header, its
    // lines belong nowhere.
    HiveKey* current = &parsed.root;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break; then the whole rest is consumed and the loop
        // ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts files saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;

        if (line.front() == '[') {
            bool tooDeep = false;
            // A bad header leaves current null, so the values below it are refused instead of
            // landing in the previous section.
            current = line.back() == ']' && line.size() >= 2
                ? sectionKey(parsed.root, line.substr(1, line.size() - 2), tooDeep)
                : nullptr;
            if (!current)
                parsed.clean = false;
            if (tooDeep && parsed.problem.empty())
                parsed.problem
                    = "holds a key path deeper than " + std::to_string(HiveKey::kMaxDepth) + " keys";
            continue;
        }

        std::string name;
        bool ok = true;
        if (line.front() == '@')
            line.remove_prefix(1);
        else
            ok = readQuoted(line, name) && !name.empty();
        // Spaces are not trimmed: the equals sign must directly follow the name.
        ok = ok && !line.empty() && line.front() == '=';
        std::optional<Value> value;
        if (ok)
            value = parseValue(line.substr(1));
        // A second value of the same name would be dropped by a rewrite, so it makes the hive
        // as unsafe to rewrite as a line that cannot be read.
        if (!value || !current || !current->addValue(name, std::move(*value)))
            parsed.clean = false;
    }
    return parsed;
}

std::string HiveText::format(const HiveKey& root)
{
    std::string out(kHeader);
    if (!root.values().empty()) {
        std::string path;
        // Root values go through a copy without sub-keys; formatting the root itself would write
        // its sub-keys here and again in the loop below.
        HiveKey valuesOnly(root.name());
        for (const auto& [name, value] : root.values())
            valuesOnly.addValue(name, value);
        formatKey(valuesOnly, path, out);
    }
    for (const auto& sub : root.subKeys()) {
        std::string path = escape(sub->name());
        formatKey(*sub, path, out);
    }
    return out;
}

} // namespace platform::registry
