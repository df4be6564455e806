#include "photos/ZavArchive.h"

#include "common/SharedCodeVariant.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ProgramStarts.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "photos/FotoPlayList2.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLFlashMovie.h"

#include <QUrl>

namespace tellora {

namespace {

// The movie viewer for a movie of the document: from the archive into a free file of the
// working folder, or from its web address.
void playMovie(ZavArchive& archive)
{
    ZavXMLFlashMovie movie(archive.Container().getFlashMovie(true));
    if (movie.Filename().isEmpty()) {
        const QUrl url(movie.Url(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
            throw Exception(translate("The movie's address is not a web address: %1").arg(movie.Url()));
        launchSwfPeek(movie.Url(), movie.Width(), movie.Height());
        return;
    }
    // Only the movie's own name is used here; the entry is read by its stored name.
    const QString name = movie.Filename().section(u'/', -1).section(u'\\', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    QString stem = dot > 0 ? name.left(dot) : name;
    if (stem.isEmpty() || stem == u"." || stem == u"..")
        stem = QStringLiteral("movie");
    const IFileInfoPtr target
        = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->uniqueFileName(stem, QStringLiteral(".swf"));
    movie.extractMovie(target, archive.Zip());
    launchSwfPeek(target->FullName(), movie.Width(), movie.Height());
}

} // namespace

IPlaylistPtr ZavArchive::activateArchive(const IFileInfoPtr& target)
{
    WaitCursor hourglass;
    try {
        const std::unique_ptr<ZavArchive> archive = fromFile(target);
        ZavXMLContainer& document = archive->Container();
        if (document.getFlashMovie(true)) {
            playMovie(*archive);
            return nullptr;
        }
        // The office add-in has no photo-show playlist: it neither opens nor unpacks a show.
        if (!document.hasSlideShow() || isAddInVariant())
            return nullptr;
        // A plain document opens in place; the show of an archive is unpacked as it opens.
        return FotoPlayList2::create(target, false);
    } catch (const std::exception& e) {
        ErrorHandler::instance().error(Exception::messageOf(e));
        return nullptr;
    }
}

} // namespace tellora
