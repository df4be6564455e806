/*
 * Provides the steps of a transcription that keep no state between calls: choosing the run, asking
 * before an overwrite, wording the notice, starting the bar and saving. What they work on comes in
 * as arguments or from the program's shared managers.
 */
#include "shell/TranscriptionSteps.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgr.h"
#include "transcription/TTranscribeMgr.h"

#include <QProgressBar>
#include <QStringList>
#include <algorithm>

namespace tellora::transcription_steps {

Transcriber transcriberOr(Transcriber value)
{
    // An empty value falls back to the playlists' own transcribe, so the result can be called at
    // once.
    return value ? std::move(value) : Transcriber(&AbstractPlaylist::transcribe);
}

bool confirmOverwrite()
{
    // Shown as written.
    return UserDialogs::instance()->askQuestion(MessageKind::Confirmation,
               QStringLiteral("This will overwrite your current transcription. Continue? "),
               { DialogButton::Ok, DialogButton::Cancel }, DialogButton::Ok)
        == DialogButton::Ok;
}

QString notSupportedText()
{
    const QString why = speechUnavailableText();
    // If no reason is given, the text about the missing speech model takes its place.
    const QStringList lines {
        QStringLiteral("***  ") + translate("Automatic Transcription not supported")
            + QStringLiteral("  ***"),
        QString(),
        why.isEmpty() ? speechModelMissingText() : why,
        QString(),
        translate(
            "Nevertheless, you can transcribe text yourself on this page and embed the text in the sound "
            "file. "
            "If you add time stamps in a format like {3.5sec} to the text, then your text will appear as "
            "subtitles during playback in any standard media player (subtitles feature may need to be "
            "enabled in the media player). This feature works both for .wma and .mp3 audio files. "),
    };
    return lines.join(QLatin1Char('\n'));
}

void startProgress(QProgressBar& progress, double durationSeconds)
{
    // Milliseconds, so 2.5 seconds give 2500. At least one above the minimum, because a range from
    // 0 to 0 turns QProgressBar into a busy indicator.
    const int maximum = std::max(static_cast<int>(durationSeconds * 1000), progress.minimum() + 1);
    progress.setMaximum(maximum);
    // A sound shorter than a second has no position 1000, so the bar keeps its value.
    if (maximum >= 1000)
        progress.setValue(1000);
}

bool saveTranscript(const ISoundTrackPtr& sound, const QString& text)
{
    // False means busy and nothing changed, so the caller can keep the text and try again.
    if (!SoundMgr::isIdleNow()) {
        ErrorHandler::instance().warn(
            translate("Audio file is in use. Please stop playback or recording and try again"));
        return false;
    }
    if (!sound)
        return true;
    // The sound gets the text first, as the header is then saved from it. Without an editor the
    // text stays in the sound object only.
    sound->setTranscript(text);
    if (const IHeaderEditorPtr editor = sound->getHeaderEditor())
        editor->saveHeaderInfo(sound, false);
    return true;
}

} // namespace tellora::transcription_steps
