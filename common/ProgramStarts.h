#pragma once

#include "common/CommonExport.h"
#include "platform/shellapi/ShellExecute.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QCoreApplication;
class QWidget;

namespace tellora {

// Starting the suite's other programs, the sound settings and web pages. Programs get their
// arguments as a list, each arriving as one argument exactly as given: nothing passes through a
// shell, so no name or address can change what is run. A start that fails is reported to the
// user through ErrorHandler (the shell's own message box on Windows) and answers false.
// Call them from the main thread.

// Starts file with the arguments. A file given as an address (http:, mailto:, ...) is opened
// through openUrl instead. Programs are shown and never elevated here: show and runAs are kept
// for the callers' sake and change nothing.
TELLORA_COMMON_EXPORT bool launchProgram(
    const QString& file, const QStringList& arguments = {}, bool show = true, bool runAs = false);
// bin/ZavViewRec with the file as its only argument, or with none for an empty name.
TELLORA_COMMON_EXPORT bool launchPhotoViewer(const QString& file);
// bin/ZavDiary, the same way.
TELLORA_COMMON_EXPORT bool launchDiary(const QString& text);
// bin/SwfPeek with the path (or address), the width, the height and "utf8". The path arrives as
// its UTF-8 bytes; "utf8" tells the viewer so, as it did when the path had to pass the ANSI code
// page.
TELLORA_COMMON_EXPORT bool launchSwfPeek(const QString& file, int width, int height);
// The update program in the install folder with its arguments ("/checknow", "-url", address).
TELLORA_COMMON_EXPORT bool launchUpdater(const QStringList& arguments);
// The control panel page applet ("mmsys.cpl", the sound panel) on the given tab; page is not
// used by the sound panel. Only the sound panel exists here; it is pavucontrol, and a missing
// pavucontrol is reported with how to get it.
TELLORA_COMMON_EXPORT bool openControlPanelApplet(
    QWidget* owner, const QString& applet, const QString& page, int tab);
// Opens a web page or mail address in the desktop's program for it. Only http, https and mailto
// are opened; a file: address only with AllowOwnFile, which callers pass for files the program
// ships or wrote itself, never for an address that came from outside.
TELLORA_COMMON_EXPORT bool openUrl(
    const QUrl& url, platform::shellapi::UrlPolicy policy = platform::shellapi::UrlPolicy::WebOnly);

// The application object, the owner of hidden helper objects (the update check's form and
// timer): the owner component when one is set, else the process's application object; null
// before either exists.
TELLORA_COMMON_EXPORT QObject* getApplicationObject();
// A library loaded into a program that is not ours (the office add-in) hands in an object of its
// own to stand for the application object; null goes back to the application object. The owner
// is forgotten when it is destroyed.
TELLORA_COMMON_EXPORT void setOwnerComponent(QObject* owner);

} // namespace tellora
