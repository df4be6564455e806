/*
 * Reads, adds, changes and deletes the fields of a word-processor document, each a chain of
 * sibling runs: begin mark, instruction, separate mark, shown result, end mark. The node of the
 * begin run is the field's handle: addAddInField returns it, field looks it up again, and the
 * other methods work from it. fields and field take positions from readStory and let describe read
 * the rest from the XML. Changes to the XML pass refuseIfProtected first and clear fSaved, while
 * the choice to show a field's code is kept apart in fShowCodes.
 */
#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordXml.h"

#include <algorithm>
#include <cstring>

namespace platform::office {

using namespace wordxml;

namespace {

constexpr int kAddInFieldType = 81;

} // namespace

// Gathers instruction text from the runs after begin up to this field's own separate or end mark.
// depth counts nested fields, whose marks and instructions are passed over: in IF { PAGE } = 1,
// PAGE sits at depth 1 and only the text around it is collected.
WordField WordDocument::describe(pugi::xml_node begin, int position)
{
    WordField field;
    field.begin = begin;
    field.position = position;
    QString code;
    int depth = 0;
    for (pugi::xml_node run = begin.next_sibling(); run; run = run.next_sibling()) {
        // pugixml gives an empty string for a missing child or attribute, so a run without a mark
        // matches none of the branches.
        const char* kind = run.child("w:fldChar").attribute("w:fldCharType").value();
        if (std::strcmp(kind, "begin") == 0)
            ++depth;
        else if (std::strcmp(kind, "end") == 0 && depth > 0)
            --depth;
        else if (*kind && depth == 0)
            break;
        if (depth == 0)
            for (const pugi::xml_node instruction : run.children("w:instrText"))
                code += textOf(instruction);
    }
    while (code.startsWith(u' '))
        code.remove(0, 1);
    field.code = code;
    // Undoes setFieldData's encoding, base64 over UTF-8; a field without w:fldData gets empty
    // data.
    field.data = QString::fromUtf8(
        QByteArray::fromBase64(QByteArray(begin.child("w:fldChar").child("w:fldData").text().get())));
    const QString keyword = code.section(u' ', 0, 0, QString::SectionSkipEmpty);
    field.type = keyword.compare(QLatin1String("ADDIN"), Qt::CaseInsensitive) == 0 ? kAddInFieldType : -1;
    return field;
}

// Both bounds count, so a field at exactly end is included.
std::vector<WordField> WordDocument::fields(StoryId id, int start, int end) const
{
    Story made;
    const Story& read = readStory(id, made);
    std::vector<WordField> found;
    for (const auto& [begin, position] : read.fields)
        if (position >= start && position <= end)
            found.push_back(describe(begin, position));
    return found;
}

std::vector<pugi::xml_node> WordDocument::fieldBegins(StoryId id, int start, int end) const
{
    Story made;
    const Story& read = readStory(id, made);
    std::vector<pugi::xml_node> found;
    for (const auto& [begin, position] : read.fields)
        if (position >= start && position <= end)
            found.push_back(begin);
    return found;
}

std::optional<WordField> WordDocument::field(StoryId id, pugi::xml_node begin) const
{
    if (!hasStory(id))
        return std::nullopt;
    // Handles are only compared until the field is found standing, never followed.
    Story made;
    const Story& read = readStory(id, made);
    for (const auto& [standing, position] : read.fields)
        if (standing == begin)
            return describe(begin, position);
    return std::nullopt;
}

pugi::xml_node WordDocument::addAddInField(StoryId id, int position, const QString& code)
{
    refuseIfProtected(id.type);
    Story edited = story(id);
    // In a story of length 10 the last position allowed is 9, so a larger one still lands before
    // the final character.
    position = std::clamp(position, 0, edited.length() - 1);
    const Point point = toPoint(pointBefore(edited, position, true));
    auto fieldChar = [&](const char* kind) {
        pugi::xml_node run = point.insert("w:r");
        run.append_child("w:fldChar").append_attribute("w:fldCharType") = kind;
        return run;
    };
    // The runs are inserted in the order they must stand; nothing comes between separate and end,
    // so the shown result starts out empty.
    const pugi::xml_node begin = fieldChar("begin");
    pugi::xml_node instruction = point.insert("w:r").append_child("w:instrText");
    setTextOf(instruction, QStringLiteral(" ADDIN ") + code);
    fieldChar("separate");
    fieldChar("end");
    fPackage.markChanged(storyPartName(id));
    fSaved = false;
    if (id.type == StoryType::Main)
        index();
    return begin;
}

void WordDocument::setFieldData(pugi::xml_node begin, const QString& data)
{
    refuseIfProtected(storyTypeOf(begin));
    pugi::xml_node mark = begin.child("w:fldChar");
    // The old data goes first, so a begin mark holds at most the one new element, and empty data
    // leaves none.
    removeNode(mark.child("w:fldData"));
    if (!data.isEmpty()) {
        pugi::xml_node held = mark.append_child("w:fldData");
        held.append_attribute("xml:space") = "preserve";
        held.text().set(data.toUtf8().toBase64().constData());
    }
    touch(begin);
}

bool WordDocument::fieldShowsCode(pugi::xml_node begin) const
{
    const auto found = fShowCodes.find(begin.internal_object());
    return found != fShowCodes.end() && found->second;
}

void WordDocument::setFieldShowsCode(pugi::xml_node begin, bool shows)
{
    // How a field shows is the view's, not the file's.
    fShowCodes[begin.internal_object()] = shows;
}

// Removes the runs from begin through its matching end, nested fields and shown result included.
// The count starts at begin itself, so begin, begin, end, end gives 1, 2, 1, 0 and the second end
// closes the field.
void WordDocument::deleteField(pugi::xml_node begin)
{
    refuseIfProtected(storyTypeOf(begin));
    pugi::xml_node last = begin;
    int depth = 0;
    for (pugi::xml_node run = begin; run; run = run.next_sibling()) {
        const char* kind = run.child("w:fldChar").attribute("w:fldCharType").value();
        if (std::strcmp(kind, "begin") == 0)
            ++depth;
        else if (std::strcmp(kind, "end") == 0 && --depth == 0) {
            last = run;
            break;
        }
        last = run;
    }
    // The neighbours and the part are looked up while the runs still stand; after removal begin
    // leads nowhere.
    const pugi::xml_node left = begin.previous_sibling();
    const pugi::xml_node right = last.next_sibling();
    touch(begin);
    fShowCodes.erase(begin.internal_object());
    for (pugi::xml_node run = begin; run;) {
        const pugi::xml_node following = run.next_sibling();
        const bool wasLast = run == last;
        removeNode(run);
        if (wasLast)
            break;
        run = following;
    }
    joinRuns(left, right);
    index();
}

} // namespace platform::office
