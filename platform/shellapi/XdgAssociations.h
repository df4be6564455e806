#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::shellapi {

// File types and the programs that open them, on the freedesktop desktop's terms: desktop entries
// in $XDG_DATA_HOME/applications, shared-mime-info packages in $XDG_DATA_HOME/mime/packages, and
// the default applications of the mimeapps.list files. Desktop ids are file names such as
// "tellora-recorder.desktop".
class XdgAssociations {
public:
    struct DesktopEntry {
        QString id; // "tellora-recorder.desktop"
        QString name; // Name=
        QString comment; // Comment=, may be empty
        QStringList exec; // the program and its arguments, field codes ("%f") as arguments
        QString icon; // Icon=, may be empty
        QStringList mimeTypes;
    };

    // One argument of an Exec key (the program too): percent signs doubled, quoted by the Desktop
    // Entry rules when it holds a reserved character or any blank or control character, field
    // codes ("%f") passed through unquoted.
    static QString quoteExecArgument(const QString& argument);
    // The whole desktop entry file.
    static QByteArray render(const DesktopEntry& entry);
    // Writes the entry into $XDG_DATA_HOME/applications when it is missing or differs (through a
    // temporary file and a rename). True when the file is as it should be; error says why not.
    static bool installDesktopEntry(const DesktopEntry& entry, QString* error = nullptr);
    // Writes $XDG_DATA_HOME/mime/packages/<name>.xml when missing or different and then runs
    // update-mime-database on $XDG_DATA_HOME/mime. True when the package is in place and the
    // database was rebuilt or already current.
    static bool installMimePackage(const QString& name, const QByteArray& xml, QString* error = nullptr);

    // The desktop id of the default application for mimeType: the [Default Applications] of the
    // mimeapps.list files in the order the desktop reads them, the first listed entry that is
    // installed; empty when none is.
    static QString defaultApplication(const QString& mimeType);
    // Makes desktopId the user's default for mimeType (xdg-mime default).
    static bool setDefaultApplication(
        const QString& mimeType, const QString& desktopId, QString* error = nullptr);
    // The file of an installed desktop entry, searched in $XDG_DATA_HOME and $XDG_DATA_DIRS;
    // empty when none. Ids with a "/" or ".." are not ids and find nothing.
    static QString findDesktopFile(const QString& desktopId);
    // A key of the [Desktop Entry] group, its string escapes (\s, \n, \t, \r, \\) resolved.
    static QString desktopEntryValue(const QString& file, const QString& key);

    // Splits an Exec value (escapes already resolved) into arguments: blanks separate, double
    // quotes group, and inside them a backslash escapes ", `, $ and \. Nothing when a quote is
    // left open.
    static std::optional<QStringList> splitExec(const QString& exec);
    // The program of a split Exec value: its first element, whose doubled percent signs stand for
    // one (field codes have no place in it); empty when there is none.
    static QString execProgram(const QStringList& arguments);
    // Replaces the field codes inside each argument on its own: %f %F %u %U and the older %1 %L
    // become file (an argument that was only such a code is dropped when file is empty), %c the
    // name, %k the entry's file, %i "--icon" and the icon, %% a percent sign; the deprecated
    // %d %D %n %N %v %m go. A file name never adds or splits arguments.
    static QStringList expandFieldCodes(const QStringList& arguments, const QString& file,
        const QString& name = {}, const QString& icon = {}, const QString& entryFile = {});

    static QString applicationsFolder(); // $XDG_DATA_HOME/applications
    static QString mimeFolder(); // $XDG_DATA_HOME/mime
};

} // namespace platform::shellapi
