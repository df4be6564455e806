/*
 * Turns a sound track into the strings a playlist displays: title, author and tooltip. asToolTip
 * falls back to asText, which falls back to shortFileTitle and writes that result into the track,
 * so merely asking for a title can change it. Playlists can share the renderer held in
 * gDefaultRenderer.
 */
#include "sounds/DefaultTitleRenderer.h"

#include "common/Path.h"
#include "common/Translation.h"
#include "sounds/String2.h"

namespace tellora {

namespace {
ITitleRendererPtr gDefaultRenderer;
} // namespace

QString DefaultTitleRenderer::asText(const ISoundTrackPtr& sound, IPlaylist*)
{
    if (!sound)
        return translate("(nothing selected)");
    if (!sound->getTitle().isEmpty())
        return sound->getTitle();
    const IFileInfoPtr file = sound->getClassification();
    const QString text = file ? shortFileTitle(file) : QString();
    // The next call then returns at the title check above; an empty result leaves that check
    // failing, so the file is asked again.
    sound->setTitle(text);
    return text;
}

QString DefaultTitleRenderer::asAuthor(const ISoundTrackPtr& sound, IPlaylist*)
{
    if (!sound)
        return translate("(unknown)");
    return sound->getAuthor();
}

QString DefaultTitleRenderer::asToolTip(const ISoundTrackPtr& sound, IPlaylist* playList)
{
    if (!sound)
        return translate("The current playlist is empty. No soundtrack can be played back.");
    if (const IFileInfoPtr file = sound->getClassification())
        return file->Name();
    return asText(sound, playList);
}

QString DefaultTitleRenderer::shortFileTitle(const IFileInfoPtr& aFile)
{
    if (!aFile)
        return translate("( error )");
    QString title = Path::GetFileNameWithoutExtension(aFile->FullName());
    const QString zav = QStringLiteral(".zav");
    // "talk.zav.wma" arrives here as "talk.zav"; 8 - 4 leaves the first 4 characters, "talk".
    if (String2::EndsWith(title, zav))
        title = String2::Substring(title, 0, String2::Length(title) - String2::Length(zav));
    return title;
}

ITitleRendererPtr DefaultTitleRenderer::getDefaultRenderer()
{
    if (!gDefaultRenderer)
        gDefaultRenderer = std::make_shared<DefaultTitleRenderer>(false);
    return gDefaultRenderer;
}

void DefaultTitleRenderer::setDefaultRenderer(const ITitleRendererPtr& value)
{
    // Setting null makes the next getDefaultRenderer build a fresh instance.
    gDefaultRenderer = value;
}

} // namespace tellora
