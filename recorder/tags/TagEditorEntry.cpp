// The one function libzav-rec-tags.so exports: the table of its tag editors (TagEditorModule.h).

#include "AsfAttributeCopy.h"
#include "TagEditorModule.h"

extern "C" __attribute__((visibility("default"))) const zavrec::tags::TagEditorTable* zavrec_tag_editors()
{
    using namespace zavrec::tags;
    static const TagEditorTable table { &Mp3TagEditor::readMp3Tags, &Mp3TagEditor::writeMp3Tags,
        &Mp3TagEditor::copyWmaTagsToMp3, &WmaTagEditor::readWmaTags, &WmaTagEditor::writeWmaTags,
        &copyAsfAttributes };
    return &table;
}
