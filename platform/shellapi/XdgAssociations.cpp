/*
 * Writes desktop entries and MIME packages into the user's data folder, looks up and sets default
 * applications, and turns an Exec value into arguments. An argument is written through two layers,
 * quoteExecArgument and then escapeValue. Reading undoes them in reverse: desktopEntryValue
 * removes the escapes, splitExec the quotes, and execProgram or expandFieldCodes the doubled
 * percent signs. Lookups go through the user's folders before the system's, so a user's file wins.
 * No lookup is cached, so each call sees the environment and the disk as they are then.
 */
#include "platform/shellapi/XdgAssociations.h"
#include "platform/files/WholeFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::shellapi {

namespace {

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QStringList dataDirs()
{
    // A variable that is unset, empty or holds nothing but colons gives an empty list here, and
    // the standard folders take its place.
    QStringList dirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS")).split(u':', Qt::SkipEmptyParts);
    if (dirs.isEmpty())
        dirs = { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") };
    return dirs;
}

QStringList configDirs()
{
    QStringList dirs = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS")).split(u':', Qt::SkipEmptyParts);
    if (dirs.isEmpty())
        dirs = { QStringLiteral("/etc/xdg") };
    return dirs;
}

// String escapes of desktop entry values.
QString escapeValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes escapeValue in one pass. Each escape is consumed as a pair, so a doubled backslash
// followed by n becomes one backslash and an n, not a line break. Replacing the escapes one kind
// after another would get that wrong. An unknown escape keeps its backslash, as does a lone one at
// the end.
QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            switch (n.unicode()) {
            case 's':
                out += u' ';
                break;
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            case 'r':
                out += u'\r';
                break;
            case '\\':
                out += u'\\';
                break;
            default:
                out += u'\\';
                out += n;
            }
        } else {
            out += value[i];
        }
    }
    return out;
}

// The value of key in group of a key file; nothing when missing.
std::optional<QString> keyFileValue(const QString& file, const QString& group, const QString& key)
{
    // The first match in the group wins and is returned still escaped. Keys compare whole, so
    // asking for Name does not find Name[de]. A file that cannot be opened counts as one without
    // the key, which lets callers try paths that may not exist.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inGroup = false;
    const QString header = u'[' + group + u']';
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(64 * 1024)).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == header;
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Requiring eq > 0 skips lines without an equals sign (-1) and lines with nothing before
        // it (0).
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

bool writeIfDifferent(const QString& path, const QByteArray& content, bool& changed, QString* error)
{
    // Stays false when the content already matches or the write fails; installMimePackage relies
    // on this to tell whether the database needs a new build.
    changed = false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    QString reason;
    if (!platform::files::saveWhole(out, content, &reason)) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    }
    changed = true;
    return true;
}

bool isPlainId(const QString& id)
{
    return !id.isEmpty() && !id.contains(u'/') && id != u".." && id.endsWith(QStringLiteral(".desktop"));
}

// Characters that make an Exec argument need quotes: the reserved ones of the Desktop Entry
// rules, and every other blank or control character, which a reader would take for a separator
// or trim from the end of the line.
bool needsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (reserved.contains(c) || c.isSpace() || c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

QString XdgAssociations::applicationsFolder()
{
    return dataHome() + QStringLiteral("/applications");
}
QString XdgAssociations::mimeFolder()
{
    return dataHome() + QStringLiteral("/mime");
}

QString XdgAssociations::quoteExecArgument(const QString& argument)
{
    // An argument that is exactly one of these codes is meant for the launcher to fill in and
    // stays bare. Within a longer argument the percent sign is literal: --file=%f is written as
    // --file=%%f.
    static const QStringList fieldCodes = { QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
        QStringLiteral("%U"), QStringLiteral("%i"), QStringLiteral("%c"), QStringLiteral("%k") };
    if (fieldCodes.contains(argument))
        return argument;
    QString text = argument;
    // A literal percent sign is written twice, or it would read as a field code.
    text.replace(u'%', QStringLiteral("%%"));
    // Doubling percent signs adds no character that needs quotes, so testing the original is
    // enough. For example, 50% off becomes "50%% off", quotes included.
    if (!needsQuotes(argument))
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

QByteArray XdgAssociations::render(const DesktopEntry& entry)
{
    QStringList exec;
    for (const QString& a : entry.exec)
        exec << quoteExecArgument(a);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + escapeValue(entry.name) + u'\n';
    if (!entry.comment.isEmpty())
        text += QStringLiteral("Comment=") + escapeValue(entry.comment) + u'\n';
    // The quoting is done for each argument before the join, the value escapes once over the whole
    // line. An argument a$b is first quoted as "a\$b", then its backslash is doubled to give
    // "a\\$b" in the file. Swapping the two steps would leave the quoting's backslashes unescaped,
    // and a reader's first pass could misread them.
    text += QStringLiteral("Exec=") + escapeValue(exec.join(u' ')) + u'\n';
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapeValue(entry.icon) + u'\n';
    text += QStringLiteral("Terminal=false\nNoDisplay=true\n");
    if (!entry.mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=") + entry.mimeTypes.join(u';') + QStringLiteral(";\n");
    return text.toUtf8();
}

bool XdgAssociations::installDesktopEntry(const DesktopEntry& entry, QString* error)
{
    if (!isPlainId(entry.id)) {
        if (error)
            *error = QStringLiteral("not a desktop id: ") + entry.id;
        return false;
    }
    bool changed = false;
    return writeIfDifferent(applicationsFolder() + u'/' + entry.id, render(entry), changed, error);
}

bool XdgAssociations::installMimePackage(const QString& name, const QByteArray& xml, QString* error)
{
    const QString folder = mimeFolder();
    bool changed = false;
    if (!writeIfDifferent(
            folder + QStringLiteral("/packages/") + name + QStringLiteral(".xml"), xml, changed, error))
        return false;
    // The database is built once per change; a missing mime.cache means an earlier build failed.
    if (!changed && QFileInfo::exists(folder + QStringLiteral("/mime.cache")))
        return true;
    QProcess update;
    update.start(QStringLiteral("update-mime-database"), { folder });
    // Blocks the calling thread for up to 30 seconds. A program that cannot be started also ends
    // up here, since waitForFinished then returns false.
    if (!update.waitForFinished(30000) || update.exitStatus() != QProcess::NormalExit
        || update.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("update-mime-database failed: ") + update.errorString()
                + QString::fromLocal8Bit(update.readAllStandardError());
        // Still running means the wait timed out. The kill is followed by a short wait so the
        // process can be reaped before the QProcess goes away.
        if (update.state() != QProcess::NotRunning) {
            update.kill();
            update.waitForFinished(1000);
        }
        return false;
    }
    return true;
}

QString XdgAssociations::findDesktopFile(const QString& desktopId)
{
    if (!isPlainId(desktopId))
        return {};
    QStringList dirs = { dataHome() };
    dirs += dataDirs();
    // Both forms of the id are tried in one folder before the next, the flat file first:
    // kde-viewer.desktop, then kde/viewer.desktop. A nested file of the user therefore still comes
    // before a flat one of the system.
    for (const QString& dir : dirs) {
        const QString path = dir + QStringLiteral("/applications/") + desktopId;
        if (QFileInfo(path).isFile())
            return path;
        // Entries in sub-folders have ids with "-" in place of the "/".
        const QString nested
            = dir + QStringLiteral("/applications/") + QString(desktopId).replace(u'-', u'/');
        if (nested != path && QFileInfo(nested).isFile())
            return nested;
    }
    return {};
}

QString XdgAssociations::desktopEntryValue(const QString& file, const QString& key)
{
    // A missing file, a missing key and an empty value all give an empty string; callers cannot
    // tell them apart.
    const auto value = keyFileValue(file, QStringLiteral("Desktop Entry"), key);
    return value ? unescapeValue(*value) : QString();
}

QString XdgAssociations::defaultApplication(const QString& mimeType)
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList lists;
    const QStringList desktops
        = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).toLower().split(u':', Qt::SkipEmptyParts);
    // Within a folder the desktop's own lists come before the general one. With
    // XDG_CURRENT_DESKTOP set to ubuntu:GNOME the order is ubuntu-mimeapps.list,
    // gnome-mimeapps.list, mimeapps.list; the names were lowered to match the file names.
    auto addFolder = [&](const QString& dir) {
        for (const QString& d : desktops)
            lists << dir + u'/' + d + QStringLiteral("-mimeapps.list");
        lists << dir + QStringLiteral("/mimeapps.list");
    };
    addFolder(configHome);
    for (const QString& dir : configDirs())
        addFolder(dir);
    addFolder(dataHome() + QStringLiteral("/applications"));
    for (const QString& dir : dataDirs())
        addFolder(dir + QStringLiteral("/applications"));
    for (const QString& list : lists) {
        const auto value = keyFileValue(list, QStringLiteral("Default Applications"), mimeType);
        if (!value)
            continue;
        // An entry whose desktop file is not installed is passed over, first within the list and
        // then on to later lists. With a.desktop;b.desktop; and no file for a.desktop, the answer
        // is b.desktop.
        for (const QString& id : value->split(u';', Qt::SkipEmptyParts))
            if (!findDesktopFile(id.trimmed()).isEmpty())
                return id.trimmed();
    }
    return {};
}

bool XdgAssociations::setDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error)
{
    // The arguments go to xdg-mime as a list, without a shell, so they need no quoting. This call
    // too can block for up to 30 seconds.
    QProcess xdgMime;
    xdgMime.start(QStringLiteral("xdg-mime"), { QStringLiteral("default"), desktopId, mimeType });
    if (!xdgMime.waitForFinished(30000) || xdgMime.exitStatus() != QProcess::NormalExit
        || xdgMime.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("xdg-mime default failed: ") + xdgMime.errorString() + u' '
                + QString::fromLocal8Bit(xdgMime.readAllStandardError()).trimmed();
        if (xdgMime.state() != QProcess::NotRunning) {
            xdgMime.kill();
            xdgMime.waitForFinished(1000);
        }
        return false;
    }
    return true;
}

std::optional<QStringList> XdgAssociations::splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    // Kept apart from current being empty, so that "" yields an empty argument while a run of
    // blanks yields none.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                // Closing a quote does not end the argument: a"b c"d is the single argument ab cd.
                // Only a blank outside quotes or the end of the text does.
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // A quote left open makes the whole line unusable, which is reported differently from an empty
    // line, whose result is an empty list.
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments << current;
    return arguments;
}

QString XdgAssociations::execProgram(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    QString program = arguments.first();
    // Expects the arguments as splitExec returns them. After expandFieldCodes the percent signs
    // are already single, and a real pair would be halved again.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

QStringList XdgAssociations::expandFieldCodes(const QStringList& arguments, const QString& file,
    const QString& name, const QString& icon, const QString& entryFile)
{
    static const QString fileCodes = QStringLiteral("fFuU1L");
    static const QString dropped = QStringLiteral("dDnNvm");
    QStringList out;
    for (const QString& argument : arguments) {
        // Standing alone, this code becomes two arguments, which the character loop below could
        // not produce; without an icon it becomes none.
        if (argument == u"%i") {
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        // A code that stands alone and has nothing to insert removes its argument, so the program
        // is not handed an empty one. Inside a longer argument just the code vanishes: --file=%f
        // without a file becomes --file=.
        if (argument.size() == 2 && argument[0] == u'%'
            && (dropped.contains(argument[1]) || (fileCodes.contains(argument[1]) && file.isEmpty())))
            continue;
        QString expanded;
        // Inserted text is neither scanned again nor split, so a file name with blanks or percent
        // signs arrives unchanged in one argument. Taking the code along with its percent sign
        // turns %%f into a literal %f. A percent sign at the very end is kept.
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != u'%' || i + 1 >= argument.size()) {
                expanded += argument[i];
                continue;
            }
            const QChar code = argument[++i];
            if (fileCodes.contains(code))
                expanded += file;
            else if (code == u'%')
                expanded += u'%';
            else if (code == u'c')
                expanded += name;
            else if (code == u'k')
                expanded += entryFile;
            else if (!dropped.contains(code) && code != u'i')
                expanded += u'%', expanded += code;
        }
        out << expanded;
    }
    return out;
}

} // namespace platform::shellapi
