#pragma once

#include "wizards/WizardsExport.h"

#include "common/SelfFreeingWorker.h"

#include <QString>
#include <QStringList>

namespace tellora {

// One mail handed to the desktop's mail program on a thread of its own, which frees itself when
// the hand-over has ended. Its maker sets the subject, the text and the attachments, counts it in
// the mail-thread count and starts it (EmailMgr::startMail). The thread shrinks JPEG photos to
// fit 800 x 800 into a new "pictures" folder of the working folder "Email", copies a file whose
// name the hand-over cannot carry to a cleaned name there, and hands everything over
// (platform/mapi). Its end, on the maker's thread, counts the thread down and reports a failed
// hand-over.
class TELLORA_WIZARDS_EXPORT EmailThread : public SelfFreeingWorker {
public:
    EmailThread() = default;

    // Empty: none.
    QString fSubject;
    QString fBody;
    // Full paths of the attachments, in order.
    QStringList fFileNameList;

    // The outcome: the Simple MAPI value of the hand-over (0 sent to the mail program), -1 when
    // there is no mail program to hand it to.
    int result() const { return fResult; }

    // The path the hand-over gets for path: path itself when no part of it (folders or name) holds
    // anything the hand-over cannot carry (comma, quote, backslash, control characters), else a
    // new copy under the name
    // without them, same extension, in the working folder "Email".
    static QString mailSafePath(const QString& path);
    // The name without what the hand-over cannot carry.
    static QString mailSafeName(const QString& name);
    // The working folder of e-mail, under the temporary folder, as SystemInfo names it.
    static QString workingDir() { return QStringLiteral("Tellora\\Email"); }

protected:
    void Execute() override;

private:
    void shrinkPhotos();

    int fResult = -1;
};

} // namespace tellora
