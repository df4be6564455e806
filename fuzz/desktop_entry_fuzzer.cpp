// Desktop entry files: keys of a file of any bytes read without harm, and the Exec line of an
// entry we render reads back, split and with its field codes expanded, as the arguments it was
// made of (a program path or file name with blanks, quotes or percent signs included).
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "platform/shellapi/XdgAssociations.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using platform::shellapi::XdgAssociations;

namespace {

const QStringList kFieldCodes = { QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
    QStringLiteral("%U"), QStringLiteral("%i"), QStringLiteral("%c"), QStringLiteral("%k") };

QString pathOf(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString entryFile = pathOf(tellora::fuzz::writeScratchFile("input.desktop", data, size));
    for (const char* key : { "Name", "Comment", "Icon", "Exec" }) {
        const QString value = XdgAssociations::desktopEntryValue(entryFile, QString::fromLatin1(key));
        TELLORA_FUZZ_REQUIRE(value.size() <= qsizetype(size));
        if (const auto arguments = XdgAssociations::splitExec(value)) {
            // A file name never adds or splits arguments: only %i becomes two.
            const QStringList expanded
                = XdgAssociations::expandFieldCodes(*arguments, QStringLiteral("/home/a b/\"m\" %f.wav"),
                    QStringLiteral("Name"), QStringLiteral("icon"), entryFile);
            TELLORA_FUZZ_REQUIRE(expanded.size() <= 2 * arguments->size());
        }
    }

    // The input's NUL-separated pieces as the program and arguments of an entry.
    XdgAssociations::DesktopEntry entry;
    entry.id = QStringLiteral("fuzz.desktop");
    entry.name = QStringLiteral("Fuzz");
    entry.exec = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QChar(0));
    const QByteArray rendered = XdgAssociations::render(entry);
    const QString renderedFile = pathOf(tellora::fuzz::writeScratchFile("rendered.desktop",
        reinterpret_cast<const std::uint8_t*>(rendered.constData()), std::size_t(rendered.size())));
    const auto split = XdgAssociations::splitExec(XdgAssociations::desktopEntryValue(renderedFile, "Exec"));
    TELLORA_FUZZ_REQUIRE(split.has_value());
    TELLORA_FUZZ_REQUIRE(split->size() == entry.exec.size());
    const QString file = QStringLiteral("/tmp/a b.wav");
    const QStringList expanded = XdgAssociations::expandFieldCodes(*split, file);
    QStringList expected;
    for (const QString& argument : entry.exec) {
        // No icon, name or entry file is given: %i goes, %c and %k leave empty arguments.
        if (argument == u"%i")
            continue;
        if (argument == u"%c" || argument == u"%k")
            expected << QString();
        else
            expected << (kFieldCodes.contains(argument) ? file : argument);
    }
    TELLORA_FUZZ_REQUIRE(expanded == expected);
    if (!kFieldCodes.contains(entry.exec.first()))
        TELLORA_FUZZ_REQUIRE(XdgAssociations::execProgram(*split) == entry.exec.first());
    return 0;
}
