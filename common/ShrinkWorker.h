#pragma once

#include "common/CommonExport.h"
#include "common/IFileInfo.h"
#include "common/SelfFreeingWorker.h"

#include <QList>
#include <QSize>

namespace tellora {

// Shrinks a list of pictures on its own thread: the files are taken in pairs (source, target,
// source, target, ...), each source shrunk into its target with the worker's box and JPEG
// quality. Every finished picture posts WM_WORKER_PROGRESS (0, 1). A picture that cannot be
// shrunk ends the run: the rest is left, ErrorMessage tells why and PairsDone how many targets
// were written before.
class TELLORA_COMMON_EXPORT ShrinkWorker : public SelfFreeingWorker {
public:
    // Throws Exception "Invalid parameter list. Uneven number of files (935453)" for an odd list.
    ShrinkWorker(const QList<IFileInfoPtr>& files, QSize maxDimensions, int quality);

    const QList<IFileInfoPtr>& Files() const { return fFiles; }
    // Pairs shrunk so far; read it in the terminate handler.
    int PairsDone() const { return fPairsDone.loadAcquire(); }

protected:
    void Execute() override;

private:
    QList<IFileInfoPtr> fFiles;
    int fQuality;
    QSize fDimensions;
    QAtomicInt fPairsDone { 0 };
};

} // namespace tellora
