#pragma once

#include "shell/ShellExport.h"

#include <QString>

namespace tellora {

// Binds a file extension to one of the program's ProgIDs. Here a ProgID is a desktop entry of
// ours in the user's applications folder: "Tellora.Recorder.1" is tellora-recorder.desktop (the
// audio files .wma, .mp3, .wav), "Tellora.Archive.1" tellora-archive.desktop (photo-show archives
// .zav, a type of our own). The binding is the desktop's default application for the extension's
// MIME type. Other programs' associations answer as their desktop ids ("vlc.desktop").
class TELLORA_SHELL_EXPORT FileAssoc {
public:
    FileAssoc(QString ext, QString progIdGeneric, int progIdVersion);

    const QString& Extension() const { return fExt; }
    const QString& ProgIdGeneric() const { return fProgId; }
    int ProgIdVersion() const { return fProgIdVersion; }
    const QString& ApplicationName() const { return fApplicationName; }
    void setApplicationName(const QString& name) { fApplicationName = name; }
    // "Tellora.Recorder.1".
    QString ProgId() const;

    // The ProgID (or desktop id) that opens the extension now; empty when nothing does.
    QString getFileAssociation() const;
    // Makes ProgId the user's default for the extension's type, writing our desktop entries and
    // MIME type first when they are missing or stale. Nothing happens when the type is ours
    // already. Throws ERegistryException when the files cannot be written or the desktop's
    // default cannot be set.
    void associateFile();

    // The desktop has no dialog of its own for this: always false.
    static bool launchFileAssociationUI(const QString& appName);
    // Opens filePath with the open command of progId, or with the command line after a leading
    // ":". The command is split into arguments first; %1, %L and the desktop entry field codes
    // are then replaced inside single arguments, so the file's name arrives as one argument
    // whatever it holds. The program starts without a shell. True when it started.
    static bool executeFileByProgid(const QString& progId, const QString& filePath);
    // The open command (the desktop entry's Exec) of progId; empty when it has none.
    static QString getCommandLine(const QString& progId);
    // %NAME% replaced by the environment variable's value; a variable that is not set stays as
    // written.
    static QString expandEnvironmentVars(const QString& str);

    // The desktop id for a ProgID: ours by name, another program's desktop id as it is; empty
    // for anything else.
    static QString desktopIdOf(const QString& progId);
    // The MIME type of ext (".wma"); ".zav" is our own type.
    static QString mimeTypeOf(const QString& ext);
    // Writes our desktop entries and the MIME package of .zav when missing or stale.
    // Throws ERegistryException when that fails.
    static void installDesktopIntegration();

private:
    QString fExt;
    QString fProgId;
    int fProgIdVersion;
    QString fApplicationName;
};

} // namespace tellora
