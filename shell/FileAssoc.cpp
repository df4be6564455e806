/*
 * Maps Windows-style file associations to the XDG desktop. A ProgID is translated to a desktop
 * entry and an extension to a MIME type, and XdgAssociations then reads or changes the default
 * application for that pair. associateFile() installs the program's own entries before making one
 * of them the default. executeFileByProgid() goes the other way, from a ProgID to a command line
 * that it splits, expands and starts.
 */
#include "shell/FileAssoc.h"

#include "common/ERegistryException.h"
#include "common/IFileInfo.h"
#include "common/ProgramFolders.h"
#include "common/ProgramStarts.h"
#include "platform/shellapi/XdgAssociations.h"

#include <QMimeDatabase>
#include <QRegularExpression>

namespace tellora {

using platform::shellapi::XdgAssociations;

namespace {

constexpr char kRecorderProgId[] = "Tellora.Recorder";
constexpr char kArchiveProgId[] = "Tellora.Archive";
constexpr char kRecorderEntry[] = "tellora-recorder.desktop";
constexpr char kArchiveEntry[] = "tellora-archive.desktop";
constexpr char kArchiveType[] = "application/x-tellora-archive";

const QByteArray kArchivePackage
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"application/x-tellora-archive\">\n"
      "    <comment>Tellora photo show</comment>\n"
      "    <sub-class-of type=\"application/zip\"/>\n"
      "    <glob pattern=\"*.zav\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";

// Goes through mimeTypeOf() so that the entry declares the very names that are later used to query
// and set the default.
QStringList recorderTypes()
{
    return { FileAssoc::mimeTypeOf(QStringLiteral(".wma")), FileAssoc::mimeTypeOf(QStringLiteral(".mp3")),
        FileAssoc::mimeTypeOf(QStringLiteral(".wav")) };
}

// Our own entries open files with the main program, which sorts them out by extension.
XdgAssociations::DesktopEntry ourEntry(const QString& id, const QStringList& types)
{
    return { id, QStringLiteral("Tellora"), QStringLiteral("ZAV Voice Recorder"),
        { programFile(QStringLiteral("Tellora"))->FullName(), QStringLiteral("%f") }, {}, types };
}

// Our desktop ids answer as the ProgIDs they stand for.
QString progIdOf(const QString& desktopId)
{
    // The version is fixed at 1 and has to match what callers give the constructor:
    // associateFile() compares this text with ProgId() to see whether there is anything to do.
    if (desktopId == QLatin1String(kRecorderEntry))
        return QStringLiteral("Tellora.Recorder.1");
    if (desktopId == QLatin1String(kArchiveEntry))
        return QStringLiteral("Tellora.Archive.1");
    return desktopId;
}

} // namespace

FileAssoc::FileAssoc(QString ext, QString progIdGeneric, int progIdVersion)
    : fExt(std::move(ext))
    , fProgId(std::move(progIdGeneric))
    , fProgIdVersion(progIdVersion)
{
}

QString FileAssoc::ProgId() const
{
    return fProgId + u'.' + QString::number(fProgIdVersion);
}

// .zav is answered directly, as the system's MIME database knows it only once the package is
// installed. Other extensions are looked up with a made-up name, ".MP3" as "file.mp3", by name
// alone and without reading content. An unknown one gives Qt's default type.
QString FileAssoc::mimeTypeOf(const QString& ext)
{
    if (ext.compare(QStringLiteral(".zav"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kArchiveType);
    return QMimeDatabase()
        .mimeTypeForFile(QStringLiteral("file") + ext.toLower(), QMimeDatabase::MatchExtension)
        .name();
}

QString FileAssoc::desktopIdOf(const QString& progId)
{
    // Drops the version: "Tellora.Recorder.1" becomes "Tellora.Recorder". An id already ending in
    // .desktop passes through unchanged further down, and anything else gives an empty string.
    const QString generic = progId.section(u'.', 0, 1);
    if (generic.compare(QLatin1String(kRecorderProgId), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kRecorderEntry);
    if (generic.compare(QLatin1String(kArchiveProgId), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kArchiveEntry);
    if (progId.endsWith(QStringLiteral(".desktop")))
        return progId;
    return {};
}

void FileAssoc::installDesktopIntegration()
{
    QString error;
    // The chain stops at the first step that fails, and its error text goes into the exception.
    // Steps already done are not undone.
    if (!XdgAssociations::installDesktopEntry(
            ourEntry(QString::fromLatin1(kRecorderEntry), recorderTypes()), &error)
        || !XdgAssociations::installDesktopEntry(
            ourEntry(QString::fromLatin1(kArchiveEntry), { QString::fromLatin1(kArchiveType) }), &error)
        || !XdgAssociations::installMimePackage(QStringLiteral("tellora"), kArchivePackage, &error))
        throw ERegistryException(error);
}

QString FileAssoc::getFileAssociation() const
{
    return progIdOf(XdgAssociations::defaultApplication(mimeTypeOf(fExt)));
}

void FileAssoc::associateFile()
{
    // Comes first, and even when the association is already right: the default refers to a desktop
    // entry by its id, so that entry has to exist.
    installDesktopIntegration();
    if (getFileAssociation() == ProgId())
        return;
    QString error;
    if (!XdgAssociations::setDefaultApplication(mimeTypeOf(fExt), desktopIdOf(ProgId()), &error))
        throw ERegistryException(error);
}

// Shows nothing and answers false whatever the argument.
bool FileAssoc::launchFileAssociationUI(const QString&)
{
    return false;
}

QString FileAssoc::getCommandLine(const QString& progId)
{
    const QString file = XdgAssociations::findDesktopFile(desktopIdOf(progId));
    return file.isEmpty() ? QString() : XdgAssociations::desktopEntryValue(file, QStringLiteral("Exec"));
}

QString FileAssoc::expandEnvironmentVars(const QString& str)
{
    // Matches Windows-style %NAME% only. A field code such as %f has no closing percent sign
    // directly after its name and stays as it is.
    static const QRegularExpression variable(QStringLiteral("%([A-Za-z_][A-Za-z0-9_]*)%"));
    QString out;
    qsizetype last = 0;
    for (auto it = variable.globalMatch(str); it.hasNext();) {
        const auto match = it.next();
        // Copies the text between the previous match and this one. A variable that is not set
        // keeps its %NAME% form, and inserted values are not searched again.
        out += QStringView(str).mid(last, match.capturedStart() - last);
        const QByteArray name = match.captured(1).toLocal8Bit();
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData())
                                                           : match.captured();
        last = match.capturedEnd();
    }
    out += QStringView(str).mid(last);
    return out;
}

bool FileAssoc::executeFileByProgid(const QString& progId, const QString& filePath)
{
    if (progId.isEmpty())
        return false;
    QString entryFile;
    QString commandLine;
    // A leading colon marks a literal command line instead of a ProgID. There is no desktop entry
    // then, so name and icon stay empty below.
    if (progId.startsWith(u':')) {
        commandLine = progId.mid(1);
    } else {
        entryFile = XdgAssociations::findDesktopFile(desktopIdOf(progId));
        commandLine = getCommandLine(progId);
    }
    const auto arguments = XdgAssociations::splitExec(commandLine.trimmed());
    // Covers a command line that cannot be split as well as an empty one, which is what an unknown
    // ProgID yields.
    if (!arguments || arguments->isEmpty())
        return false;
    // Environment variables are expanded in the program name only; the arguments get their field
    // codes replaced instead.
    const QString program = expandEnvironmentVars(XdgAssociations::execProgram(*arguments));
    if (program.isEmpty())
        return false;
    const QString name = entryFile.isEmpty()
        ? QString()
        : XdgAssociations::desktopEntryValue(entryFile, QStringLiteral("Name"));
    const QString icon = entryFile.isEmpty()
        ? QString()
        : XdgAssociations::desktopEntryValue(entryFile, QStringLiteral("Icon"));
    // mid(1) leaves out the program itself. With "viewer %f" the program is "viewer" and the list
    // to expand holds just "%f", the place for filePath.
    return launchProgram(
        program, XdgAssociations::expandFieldCodes(arguments->mid(1), filePath, name, icon, entryFile));
}

} // namespace tellora
