// The tags of the recorder's interface: title, author, transcript, skin and privacy of WMA and MP3
// voice messages.
#include "component/KVoiceRecorder.h"

#include "component/InterfaceArguments.h"
#include "platform/com/ComBstr.h"
#include "platform/com/Guarded.h"
#include "tags/Mp3TagEditor.h"
#include "tags/WmaTagEditor.h"

namespace zavrec {

using platform::com::callGuarded;
using namespace interface_arguments;
using platform::com::ComBstr;

HRESULT KVoiceRecorder::writeMp3Tags(BSTR filepath, BSTR author, BSTR title, BSTR transcript, BSTR skinUrl)
{
    return callGuarded([&] {
        // The editor's result is the answer to the client; the strings are converted inside the
        // guard, before the editor is called.
        return tags::Mp3TagEditor::writeMp3Tags(
            pathOf(filepath), textOf(author), textOf(title), textOf(transcript), textOf(skinUrl));
    });
}

HRESULT KVoiceRecorder::readMp3Tags(BSTR mp3File, BSTR* outAuthor, BSTR* outTitle, BSTR* outTranscript,
    BSTR* outSkinUrl, std::uint64_t* pDuration)
{
    // Every output is required, even when the client wants only one of the tags. The check comes
    // before the outputs are reset, so a null pointer leaves the others untouched.
    if (!outAuthor || !outTitle || !outTranscript || !outSkinUrl || !pDuration)
        return E_POINTER;
    *outAuthor = *outTitle = *outTranscript = *outSkinUrl = nullptr;
    *pDuration = 0;
    return callGuarded([&] {
        tags::Mp3TagValues values;
        // The result is kept and returned only at the end. Whatever the reader has put into values
        // is handed out even when it reports a failure, so the client may receive strings together
        // with an error code and has to free them.
        const tags::TagResult result = tags::Mp3TagEditor::readMp3Tags(pathOf(mp3File), values);
        // All copies are made before any is handed out, so a failed allocation leaks none.
        ComBstr author(values.author), title(values.title), transcript(values.transcript),
            skinUrl(values.skinUrl);
        *outAuthor = author.detach();
        *outTitle = title.detach();
        *outTranscript = transcript.detach();
        *outSkinUrl = skinUrl.detach();
        *pDuration = values.duration;
        return result;
    });
}

// Works like readMp3Tags, with the skin given as a GUID in place of a URL and with the privacy
// flag. The outputs are reset before the guard, so an exception while reading leaves null strings
// and zeros.
HRESULT KVoiceRecorder::readWmaTags(BSTR audioFile, BSTR* author, BSTR* title, BSTR* transcript,
    std::uint64_t* pDuration, GUID* pGuid, std::int32_t* pPrivate)
{
    if (!author || !title || !transcript || !pDuration || !pGuid || !pPrivate)
        return E_POINTER;
    *author = *title = *transcript = nullptr;
    *pDuration = 0;
    *pGuid = GUID {};
    *pPrivate = 0;
    return callGuarded([&] {
        tags::WmaTagValues values;
        const tags::TagResult result = tags::WmaTagEditor::readWmaTags(pathOf(audioFile), values);
        // The three holders own their strings until all have been made; detach then passes each
        // one to the client, who frees it.
        ComBstr authorText(values.author), titleText(values.title), transcriptText(values.transcript);
        *author = authorText.detach();
        *title = titleText.detach();
        *transcript = transcriptText.detach();
        *pDuration = values.duration;
        *pGuid = values.skinId;
        *pPrivate = values.isPrivate ? 1 : 0;
        return result;
    });
}

// aGuid is the counterpart of the skin id that readWmaTags returns. IsPrivate goes to the editor
// as the client gave it, whereas reading always gives 0 or 1.
HRESULT KVoiceRecorder::writeWmaTags(
    BSTR audioFile, BSTR author, BSTR title, BSTR transcript, GUID aGuid, std::int32_t IsPrivate)
{
    return callGuarded([&] {
        return tags::WmaTagEditor::writeWmaTags(
            pathOf(audioFile), textOf(author), textOf(title), textOf(transcript), aGuid, IsPrivate);
    });
}

} // namespace zavrec
