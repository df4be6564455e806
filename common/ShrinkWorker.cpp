/*
 * Checks a flat source/target list at construction, then shrinks it pair by pair in Execute with
 * one reused ImageShrinker.
 */
#include "common/ShrinkWorker.h"

#include "common/Exception.h"
#include "common/ImageShrinker.h"

namespace tellora {

ShrinkWorker::ShrinkWorker(const QList<IFileInfoPtr>& files, QSize maxDimensions, int quality)
    : fFiles(files)
    , fQuality(quality)
    , fDimensions(maxDimensions)
{
    if (files.size() % 2 != 0)
        throw Exception(QStringLiteral("Invalid parameter list. Uneven number of files (935453)"));
}

void ShrinkWorker::Execute()
{
    ImageShrinker shrinker;
    shrinker.setQuality(fQuality);
    shrinker.setDimensions(fDimensions);
    for (qsizetype i = 0; i + 1 < fFiles.size(); i += 2) {
        shrinker.shrink(fFiles[i], fFiles[i + 1]);
        // Counted before the progress is posted, so a receiver that reads PairsDone finds this
        // pair included.
        fPairsDone.fetchAndAddRelease(1);
        postProgress(0, 1);
    }
}

} // namespace tellora
