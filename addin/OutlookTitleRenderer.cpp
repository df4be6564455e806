#include "addin/OutlookTitleRenderer.h"

#include "addin/EmailWrapper.h"
#include "addin/IOutlookPlayList.h"

#include <QCoreApplication>

namespace tellora::addin {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OutlookTitleRenderer", text);
}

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
        return tr("( nothing selected )");
    const QString title = sound->getTitle();
    if (!title.isEmpty())
        return title.size() <= kLongestTitle ? title : title.left(kLongestTitle) + QStringLiteral("..");
    QString subject;
    if (auto* outlook = dynamic_cast<IOutlookPlayList*>(playList))
        subject = EmailWrapper::getSubject(outlook->getActiveMailItem().get());
    if (subject.isEmpty())
        subject = tr("(no subject)");
    sound->setTitle(subject);
    return subject;
}

QString OutlookTitleRenderer::asAuthor(const ISoundTrackPtr& sound, IPlaylist*)
{
    return sound ? sound->getAuthor() : tr("(unknown");
}

QString OutlookTitleRenderer::asToolTip(const ISoundTrackPtr& sound, IPlaylist*)
{
    if (!sound)
        return tr("The current playlist is empty. No soundtrack can be played back.");
    const QString title = sound->getTitle();
    return title.isEmpty() ? tr("(No title has been assigned to this message yet)") : title;
}

} // namespace tellora::addin
