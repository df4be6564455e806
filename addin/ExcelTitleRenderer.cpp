/*
 * Supplies the text, author and tool tip shown for a spreadsheet sound, with fallbacks for a null
 * sound or an empty title. asText stores its fallback title in the sound, so asToolTip shows its
 * own fallback only while asText has not yet run.
 */
#include "addin/ExcelTitleRenderer.h"

#include "common/Translation.h"

namespace tellora::addin {

QString ExcelTitleRenderer::asText(const ISoundTrackPtr& sound, IPlaylist*)
{
    if (!sound)
        return translate(" -- ");
    QString title = sound->getTitle();
    if (title.isEmpty()) {
        title = translate("Tellora comment");
        sound->setTitle(title);
        return title;
    }
    // A title of 20 characters stays whole; one of 21 becomes 20 plus two dots.
    return title.size() <= kShortTitle ? title : title.left(kShortTitle) + QStringLiteral("..");
}

QString ExcelTitleRenderer::asAuthor(const ISoundTrackPtr& sound, IPlaylist*)
{
    return sound ? sound->getAuthor() : translate("(unknown");
}

QString ExcelTitleRenderer::asToolTip(const ISoundTrackPtr& sound, IPlaylist*)
{
    if (!sound)
        return QStringLiteral(" -- ");
    const QString title = sound->getTitle();
    return title.isEmpty() ? translate("(A Tellora audio comment)") : title;
}

ITitleRendererPtr ExcelTitleRenderer::instance()
{
    static const ITitleRendererPtr shared = std::make_shared<ExcelTitleRenderer>();
    return shared;
}

} // namespace tellora::addin
