/*
 * Turns a sound of the mail program into the texts a playlist shows, with fixed phrases where
 * there is no sound. asText does more than read: an untitled sound is given its mail's subject as
 * title. Later asText and asToolTip calls then find that title stored in the sound.
 */
#include "addin/OutlookTitleRenderer.h"

#include "addin/EmailWrapper.h"
#include "addin/IOutlookPlayList.h"
#include "common/Translation.h"

namespace tellora::addin {

namespace {

constexpr int kLongestTitle = 20;

} // namespace

ITitleRendererPtr OutlookTitleRenderer::shared()
{
    static const ITitleRendererPtr renderer = std::make_shared<OutlookTitleRenderer>();
    return renderer;
}

QString OutlookTitleRenderer::asText(const ISoundTrackPtr& sound, IPlaylist* playList)
{
    if (!sound)
        return translate("( nothing selected )");
    const QString title = sound->getTitle();
    // Twenty characters stay as they are; 21 become the first 20 plus "..". The stored title is
    // not shortened.
    if (!title.isEmpty())
        return title.size() <= kLongestTitle ? title : title.left(kLongestTitle) + QStringLiteral("..");
    QString subject;
    // A playlist of another kind, or null, leaves the subject empty.
    if (auto* outlook = dynamic_cast<IOutlookPlayList*>(playList))
        subject = EmailWrapper::getSubject(outlook->getActiveMailItem().get());
    if (subject.isEmpty())
        subject = translate("(no subject)");
    sound->setTitle(subject);
    return subject;
}

QString OutlookTitleRenderer::asAuthor(const ISoundTrackPtr& sound, IPlaylist*)
{
    return sound ? sound->getAuthor() : translate("(unknown");
}

QString OutlookTitleRenderer::asToolTip(const ISoundTrackPtr& sound, IPlaylist*)
{
    if (!sound)
        return translate("The current playlist is empty. No soundtrack can be played back.");
    const QString title = sound->getTitle();
    return title.isEmpty() ? translate("(No title has been assigned to this message yet)") : title;
}

} // namespace tellora::addin
