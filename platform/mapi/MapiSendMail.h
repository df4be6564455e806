#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::mapi {

// Simple MAPI's return values that a hand-over through xdg-email can give.
inline constexpr int SUCCESS_SUCCESS = 0;
inline constexpr int MAPI_USER_ABORT = 1;
inline constexpr int MAPI_E_FAILURE = 2;
inline constexpr int MAPI_E_ATTACHMENT_NOT_FOUND = 11;
// Not a Simple MAPI value: there is no mail library, here xdg-email cannot be run or finds no
// mail program set up on the desktop.
inline constexpr int MAPI_NO_MAIL_LIBRARY = -1;

// MAPI_LOGON_UI | MAPI_DIALOG: the client may ask for a log-on and shows its compose window.
inline constexpr unsigned long MAPI_LOGON_UI = 0x1;
inline constexpr unsigned long MAPI_DIALOG = 0x8;

// One attachment: the file to attach and the name the mail shows for it. The hand-over carries
// only the path; the mail program names the attachment after the file.
struct MapiFileDesc {
    unsigned long ulReserved = 0;
    unsigned long flFlags = 0;
    long nPosition = -1;
    QString lpszPathName;
    QString lpszFileName;
};

// A message without recipients: the user picks them in the compose window. An empty subject or
// text is left out of the hand-over.
struct MapiMessage {
    QString lpszSubject;
    QString lpszNoteText;
    std::vector<MapiFileDesc> lpFiles;
};

// Opens the desktop mail program's compose window with the message, through
// `xdg-email --utf8 [mailto:?subject=s&body=b] --attach f ...` started with an argument list
// (never a shell) and awaited on the calling thread. Subject and text go over percent-encoded in
// the address, each line break as one CR LF, as xdg-email would encode them itself. Answers SUCCESS_SUCCESS
// when xdg-email ends with 0, MAPI_NO_MAIL_LIBRARY when it cannot be started or finds no mail program (exit
// 3), MAPI_E_ATTACHMENT_NOT_FOUND when a file is missing (exit 2) and MAPI_E_FAILURE for any other end. A
// cancelled compose window is not seen here, so MAPI_USER_ABORT never comes. session, uiParam and reserved
// are kept for the callers' sake and ignored.
int MAPISendMail(unsigned long session, unsigned long uiParam, const MapiMessage& message,
    unsigned long flags, unsigned long reserved);

// The argument list MAPISendMail gives xdg-email.
QStringList xdgEmailArguments(const MapiMessage& message);

// The program MAPISendMail runs: "xdg-email", found on PATH.
QString xdgEmailProgram();

} // namespace platform::mapi
