// The component's side of the tag editors' module (TagEditorModule.h): each editor function
// forwards to the module's, loading it at the first call.

#include "TagEditorModule.h"

#include "AsfAttributeCopy.h"

#include "platform/com/ServerModule.h"
#include "platform/com/Trace.h"
#include "platform/loader/LazyLibrary.h"

#include <string>

namespace zavrec::tags {

namespace {

// What a tag function answers when the module cannot be loaded: the module is missing.
constexpr TagResult kModuleMissing = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

// The module's file: beside the component's library, or, where the component's code is linked
// into a program (bin/, tests/), in the suite's lib/ beside that program's folder. Loaded by its
// whole path: a bare name would be looked up through the run path of whatever calls dlopen, which
// is not ours when a host's or a sanitizer's wrapper of dlopen makes the call.
std::string modulePath()
{
    const std::filesystem::path here = platform::com::ServerModule::path().parent_path();
    for (const std::filesystem::path& folder : { here, here / ".." / "lib" }) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / kTagEditorModule, error))
            return (folder / kTagEditorModule).lexically_normal().string();
    }
    return kTagEditorModule;
}

// The module's table; nullptr, with the reason in the trace, when it cannot be loaded (the next
// call tries again).
const TagEditorTable* editors()
{
    static const std::string path = modulePath();
    static platform::loader::LazyLibrary module(
        path.c_str(), kTagEditorModule, "reads and writes the tags of WMA and MP3 messages");
    try {
        static const TagEditorTable* const table
            = reinterpret_cast<TagEditorTableFunction>(module.function(kTagEditorTableFunction))();
        return table;
    } catch (const platform::loader::LibraryMissing& e) {
        platform::com::trace(e.what());
        return nullptr;
    }
}

} // namespace

TagResult Mp3TagEditor::readMp3Tags(const std::filesystem::path& mp3File, Mp3TagValues& out)
{
    out = Mp3TagValues {};
    const TagEditorTable* table = editors();
    return table ? table->readMp3Tags(mp3File, out) : kMp3TagsOpenFailed;
}

TagResult Mp3TagEditor::writeMp3Tags(const std::filesystem::path& mp3File, const std::u16string& author,
    const std::u16string& title, const std::u16string& transcript, const std::u16string& skinUrl)
{
    const TagEditorTable* table = editors();
    return table ? table->writeMp3Tags(mp3File, author, title, transcript, skinUrl) : kMp3TagsEditorFailed;
}

TagResult Mp3TagEditor::copyWmaTagsToMp3(
    const std::filesystem::path& wmaFile, const std::filesystem::path& mp3File)
{
    const TagEditorTable* table = editors();
    return table ? table->copyWmaTagsToMp3(wmaFile, mp3File) : kModuleMissing;
}

TagResult WmaTagEditor::readWmaTags(const std::filesystem::path& audioFile, WmaTagValues& out)
{
    out = WmaTagValues {};
    const TagEditorTable* table = editors();
    return table ? table->readWmaTags(audioFile, out) : kModuleMissing;
}

TagResult WmaTagEditor::writeWmaTags(const std::filesystem::path& audioFile, const std::u16string& author,
    const std::u16string& title, const std::u16string& transcript, const GUID& skinId, std::int32_t isPrivate)
{
    const TagEditorTable* table = editors();
    return table ? table->writeWmaTags(audioFile, author, title, transcript, skinId, isPrivate)
                 : kModuleMissing;
}

bool copyAsfAttributes(const std::filesystem::path& source, const std::filesystem::path& target)
{
    const TagEditorTable* table = editors();
    return table && table->copyAsfAttributes(source, target);
}

} // namespace zavrec::tags
