#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordParts.h"

namespace platform::office {

using namespace wordxml;

WordDocument::WordDocument(const QString& path)
    : fPackage(path)
    , fMain(std::make_unique<Story>())
{
    fMain->root = fPackage.mainPart().child("w:document").child("w:body");
    // Every part the document reads later is read now: a damaged one, or one that takes the
    // document past what it may cost, is refused at opening, while the file is only read, rather
    // than failing a view or an edit long after.
    for (const StoryType type : { StoryType::Comments, StoryType::Footnotes })
        if (const std::string name = storyPartName({ type, {} }); !name.empty() && fPackage.xmlPart(name))
            fPackage.xmlPart(relsNameOf(name));
    fPackage.xmlPart("[Content_Types].xml");
    fProtection = readProtection();
    index();
}

WordDocument::~WordDocument() = default;

const QString& WordDocument::fullName() const
{
    return fPackage.path();
}

void WordDocument::save()
{
    if (fSaved)
        return;
    fPackage.write(fPackage.path());
    fSaved = true;
}

void WordDocument::saveAs(const QString& path)
{
    fPackage.saveAs(path);
    fSaved = true;
}

void WordDocument::textChanged()
{
    fSaved = false;
    ++fTextRevision;
}

} // namespace platform::office
