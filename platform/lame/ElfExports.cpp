/*
 * Lists the functions a 64-bit ELF shared library exports by parsing the file's bytes, so none of
 * the library's code runs. The path leads from the ELF header to the section table, from there to
 * the dynamic symbol section and the string section it links to, and ends in a filter over the
 * symbols. Offsets and sizes come from the file itself, so each range is checked against the file
 * size before it is read. Failures return nullopt with a phrase in why that continues a sentence
 * naming the library.
 */
#include "platform/lame/ElfExports.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::lame {

namespace {

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#else
#error "add this machine's ELF identifier"
#endif

// The symbol tables of real libraries are far below this; a larger claim is a damaged file.
constexpr std::uint64_t kMaxSection = 64u << 20;

// Owns one read-only descriptor; a copy would close it a second time.
class File {
public:
    explicit File(const std::filesystem::path& path)
        : fFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~File()
    {
        if (fFile >= 0)
            ::close(fFile);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return fFile >= 0; }
    std::uint64_t size() const
    {
        struct stat st { };
        // Folders, devices and a failed fstat count as size 0, so the bounds check on the header
        // turns them down.
        return ::fstat(fFile, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    bool read(std::uint64_t offset, void* out, std::uint64_t length) const
    {
        auto* bytes = static_cast<char*>(out);
        while (length > 0) {
            // pread may deliver less than asked, hence the loop. Reaching the end of the file
            // early counts as failure, so a true answer means the whole range was filled.
            const ssize_t n = ::pread(fFile, bytes, length, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            bytes += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fFile;
};

} // namespace

std::optional<std::set<std::string>> elfExportedFunctions(
    const std::filesystem::path& library, std::string& why)
{
    File file(library);
    if (!file.isOpen()) {
        why = "cannot be opened: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    const std::uint64_t fileSize = file.size();
    auto within = [fileSize](std::uint64_t offset, std::uint64_t length) {
        // Comparing by subtraction avoids a sum that could wrap. With a 100-byte file, offset 90
        // and length 20 fail because 90 > 80; testing the length first keeps the subtraction from
        // going below zero.
        return length <= fileSize && offset <= fileSize - length;
    };

    Elf64_Ehdr header {};
    if (!within(0, sizeof header) || !file.read(0, &header, sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "is not an ELF file";
        return std::nullopt;
    }
    // The structures are read straight into memory, so word size and byte order must match before
    // any further field is used.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_machine != kMachine || header.e_type != ET_DYN) {
        why = "is not a shared library for this machine";
        return std::nullopt;
    }
    // The table is read as an array of Elf64_Shdr, so the entry size must agree exactly. The count
    // has 16 bits, which bounds the allocation below at 65535 * 64 bytes, about 4 MB.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0
        || !within(header.e_shoff, std::uint64_t { header.e_shnum } * sizeof(Elf64_Shdr))) {
        why = "has no readable section table";
        return std::nullopt;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
        why = "has no readable section table";
        return std::nullopt;
    }

    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_DYNSYM)
            continue;
        // sh_link is an index taken from the file and must be in range before it selects the
        // string section. Leaving the loop leads to the error at the end.
        if (table.sh_link >= sections.size() || table.sh_entsize != sizeof(Elf64_Sym)
            || table.sh_size > kMaxSection || !within(table.sh_offset, table.sh_size))
            break;
        const Elf64_Shdr& strings = sections[table.sh_link];
        if (strings.sh_size > kMaxSection || !within(strings.sh_offset, strings.sh_size))
            break;
        std::vector<Elf64_Sym> symbols(table.sh_size / sizeof(Elf64_Sym));
        // The extra zero byte ends a name that runs up to the end of the section without its own
        // terminator.
        std::vector<char> names(strings.sh_size + 1, '\0');
        if (!file.read(table.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym))
            || !file.read(strings.sh_offset, names.data(), strings.sh_size))
            break;

        std::set<std::string> exported;
        for (const Elf64_Sym& symbol : symbols) {
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are imports, which the library needs rather than offers.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size)
                continue;
            // An indirect function has its address chosen at load time, but callers look it up
            // like any other.
            if (type != STT_FUNC && type != STT_GNU_IFUNC)
                continue;
            if ((binding != STB_GLOBAL && binding != STB_WEAK)
                || ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT)
                continue;
            exported.emplace(names.data() + symbol.st_name);
        }
        // An empty set is a valid answer, distinct from nullopt: the table was read and exports no
        // functions.
        return exported;
    }
    why = "has no readable dynamic symbol table";
    return std::nullopt;
}

} // namespace platform::lame
