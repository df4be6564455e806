// Slides added to a presentation, their backgrounds, the fills of their shapes and the formatting of
// their text. Every change goes into the slide's own part (and for a new slide into the package's
// slide list); masters and layouts are only read.
#include "platform/office/pptx/PackageParts.h"
#include "platform/office/pptx/Presentation.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace platform::office {

using namespace parts;

namespace {

// These type strings are compared character for character when relationships are followed, so a
// relationship whose Type differs in any way is passed over.
constexpr const char* kSlideType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
constexpr const char* kLayoutType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout";
constexpr const char* kMasterType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster";
constexpr const char* kSlideContentType
    = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

// The fills of DrawingML: a shape's or a background's properties hold at most one of them.
constexpr std::initializer_list<const char*> kFills
    = { "a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill" };

// The name is compared with its prefix, as "a:ln". A null node has an empty name and so matches
// none of the lists used here.
bool named(const pugi::xml_node node, std::initializer_list<const char*> names)
{
    return std::any_of(
        names.begin(), names.end(), [&](const char* name) { return std::string_view(node.name()) == name; });
}

// Inserts a child named name before the first child that must follow it, else at the end.
pugi::xml_node insertBefore(
    pugi::xml_node parent, const char* name, std::initializer_list<const char*> followers)
{
    // The file format fixes the order of child elements, so a new one cannot simply go at the end.
    // With followers { "a:bgClr" }, a new a:fgClr lands before an a:bgClr that is already there.
    for (const pugi::xml_node child : parent.children())
        if (named(child, followers))
            return parent.insert_child_before(name, child);
    return parent.append_child(name);
}

// An existing child is returned with its content untouched, wherever it stands; followers matter
// just when one has to be made.
pugi::xml_node childOrNew(
    pugi::xml_node parent, const char* name, std::initializer_list<const char*> followers)
{
    if (const pugi::xml_node child = parent.child(name))
        return child;
    return insertBefore(parent, name, followers);
}

void removeChildren(pugi::xml_node parent, std::initializer_list<const char*> names)
{
    for (pugi::xml_node child = parent.first_child(); child;) {
        // The next sibling is fetched before the removal, since a removed node can no longer lead
        // to it.
        const pugi::xml_node next = child.next_sibling();
        if (named(child, names))
            removeNode(child);
        child = next;
    }
}

// The alpha byte plays no part: name() gives "#rrggbb" and the "#" is cut off, so 0xFFFF8000 and
// 0xFF8000 both give "FF8000", the form a:srgbClr keeps in val.
std::string hexOf(QRgb color)
{
    return QColor(color).name().mid(1).toUpper().toStdString();
}

// A colour given as RGB (or as a system colour with its last value); nullopt for a theme colour.
std::optional<QRgb> colorOf(const pugi::xml_node holder)
{
    // A null holder has no children and gives nullopt, so callers can pass the end of a long
    // child() chain without testing each step.
    if (const pugi::xml_node rgb = holder.child("a:srgbClr")) {
        // A missing or malformed val leaves an invalid QColor, and the search goes on to a:sysClr.
        // rgb() sets the alpha byte, which the mask takes off again: "FF8000" is read as
        // 0xFFFF8000 and returned as 0xFF8000.
        const QColor color(QLatin1Char('#') + QString::fromLatin1(rgb.attribute("val").value()));
        if (color.isValid())
            return color.rgb() & 0xffffff;
    }
    if (const pugi::xml_node system = holder.child("a:sysClr")) {
        const QColor color(QLatin1Char('#') + QString::fromLatin1(system.attribute("lastClr").value()));
        if (color.isValid())
            return color.rgb() & 0xffffff;
    }
    return std::nullopt;
}

// Makes holder hold just the colour.
void putColor(pugi::xml_node holder, QRgb color)
{
    // All children go, not just the colour element, so a theme colour disappears together with the
    // modifiers nested in it.
    while (holder.first_child())
        removeNode(holder.first_child());
    holder.append_child("a:srgbClr").append_attribute("val") = hexOf(color).c_str();
}

// Properties (a shape's a:spPr or a background's p:bgPr) made to hold a plain fill of colour in
// place of any other fill; followers are what comes after the fill in them.
void putSolidFill(pugi::xml_node properties, QRgb color, std::initializer_list<const char*> followers)
{
    // A plain fill that is already there keeps its place and gets just a new colour, so its order
    // among the properties needs no attention.
    pugi::xml_node fill = properties.child("a:solidFill");
    if (!fill) {
        pugi::xml_node old;
        for (const pugi::xml_node child : properties.children())
            if (named(child, kFills))
                old = child;
        // The new fill takes the place of the old one, which already stood in the right order;
        // followers are needed just when there was no fill. The old fill must still be there at
        // this point, as it marks the spot.
        fill = old ? properties.insert_child_before("a:solidFill", old)
                   : insertBefore(properties, "a:solidFill", followers);
        // The names are spelled out instead of using kFills, because kFills also holds a:solidFill
        // and would remove the fill just inserted.
        removeChildren(properties, { "a:noFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill" });
    }
    putColor(fill, color);
}

// What follows the fill in a shape's properties and in a run's properties.
constexpr std::initializer_list<const char*> kAfterShapeFill
    = { "a:ln", "a:effectLst", "a:effectDag", "a:scene3d", "a:sp3d", "a:extLst" };
constexpr std::initializer_list<const char*> kAfterRunFill
    = { "a:effectLst", "a:effectDag", "a:highlight", "a:uLnTx", "a:uLn", "a:uFillTx", "a:uFill", "a:latin",
          "a:ea", "a:cs", "a:sym", "a:hlinkClick", "a:hlinkMouseOver", "a:rtl", "a:extLst" };
// What may follow a:latin in character properties. A new a:latin goes before the first of these,
// so the fonts for other scripts and the links stay behind it.
constexpr std::initializer_list<const char*> kAfterLatin
    = { "a:ea", "a:cs", "a:sym", "a:hlinkClick", "a:hlinkMouseOver", "a:rtl", "a:extLst" };
constexpr std::initializer_list<const char*> kAfterBullet = { "a:tabLst", "a:defRPr", "a:extLst" };

// The properties of a run or of a paragraph's end.
void formatCharacters(pugi::xml_node properties, const Presentation::TextFormat& format)
{
    if (format.size) {
        // sz counts hundredths of a point: 10.5 points become 1050. Rounding keeps a product that
        // falls just short of a whole number from losing a hundredth.
        const long long hundredths = std::llround(*format.size * 100);
        // Assigning to a missing pugixml attribute does nothing, so it has to be appended first.
        // The same holds for typeface, lvl, marL and indent further down.
        if (!properties.attribute("sz"))
            properties.append_attribute("sz");
        properties.attribute("sz") = hundredths;
    }
    if (format.color) {
        pugi::xml_node fill = properties.child("a:solidFill");
        if (!fill) {
            // Another kind of fill, such as a gradient, has to go before a plain one is added, as
            // the properties hold one fill at most. The new fill stands right after the outline
            // a:ln, or first when there is no outline.
            removeChildren(properties, kFills);
            fill = properties.child("a:ln")
                ? properties.insert_child_after("a:solidFill", properties.child("a:ln"))
                : properties.prepend_child("a:solidFill");
        }
        putColor(fill, *format.color);
    }
    if (format.fontName) {
        // Just the Latin typeface is set; a:ea and a:cs, the fonts for East Asian and complex
        // scripts, keep what they have.
        pugi::xml_node latin = childOrNew(properties, "a:latin", kAfterLatin);
        if (!latin.attribute("typeface"))
            latin.append_attribute("typeface");
        latin.attribute("typeface") = format.fontName->toUtf8().constData();
    }
}

void formatParagraph(pugi::xml_node paragraph, const Presentation::TextFormat& format)
{
    // Without this return, a call that changes character formatting alone would leave an empty
    // a:pPr in each paragraph.
    if (!format.bullet && !format.indentLevel)
        return;
    pugi::xml_node properties = paragraph.child("a:pPr");
    // a:pPr has to be the paragraph's first child, ahead of the runs, hence prepend.
    if (!properties)
        properties = paragraph.prepend_child("a:pPr");
    if (format.indentLevel) {
        if (!properties.attribute("lvl"))
            properties.append_attribute("lvl");
        // The file counts levels from 0, the interface from 1: level 1 is written as 0 and level 9
        // as 8. Values outside are pulled to the nearest end, so 12 is written as 8 and 0 as 0.
        properties.attribute("lvl") = std::clamp(*format.indentLevel, 1, 9) - 1;
    }
    if (format.bullet) {
        if (*format.bullet) {
            // a:buNone excludes the other bullet elements, so it goes first. A character, number
            // or picture bullet that is already set is kept; the round bullet is added just when
            // there is none.
            removeChildren(properties, { "a:buNone" });
            if (!properties.child("a:buChar") && !properties.child("a:buAutoNum")
                && !properties.child("a:buBlip"))
                insertBefore(properties, "a:buChar", kAfterBullet).append_attribute("char") = "\u2022";
        } else {
            // Removing the bullet is not enough, because the paragraph would then take the bullet
            // of its layout or master. An explicit a:buNone switches that off.
            removeChildren(properties, { "a:buAutoNum", "a:buChar", "a:buBlip" });
            childOrNew(properties, "a:buNone", kAfterBullet);
        }
    }
}

// The character properties new text in paragraph takes: its last run's, else its end's.
pugi::xml_node templateProperties(const pugi::xml_node paragraph)
{
    // The last run decides even when it has no a:rPr: the result is then null and new text gets no
    // formatting of its own, rather than that of the paragraph's end. Fields and line breaks are
    // not looked at.
    pugi::xml_node last;
    for (const pugi::xml_node run : paragraph.children("a:r"))
        last = run;
    return last ? last.child("a:rPr") : paragraph.child("a:endParaRPr");
}

// Empty text adds no run, so the middle piece of "a\n\nb" leaves a paragraph without runs. A null
// properties node gives a run without a:rPr.
void appendRun(pugi::xml_node paragraph, const QString& text, const pugi::xml_node properties)
{
    if (text.isEmpty())
        return;
    // a:endParaRPr closes the paragraph, so a run must be put before it; appending is right just
    // when there is none.
    const pugi::xml_node end = paragraph.child("a:endParaRPr");
    pugi::xml_node run = end ? paragraph.insert_child_before("a:r", end) : paragraph.append_child("a:r");
    if (properties) {
        pugi::xml_node copied = run.append_copy(properties);
        // The template may be an a:endParaRPr, which holds the same properties under another name.
        // In a run it has to be called a:rPr.
        copied.set_name("a:rPr");
    }
    run.append_child("a:t").text() = text.toUtf8().constData();
}

} // namespace

// Two marks are set: the package's, for the part that has to be written again, and fChanged, which
// makes saved() false. The index is used unchecked, so callers must pass one in 1..slideCount().
void Presentation::slideChanged(int index)
{
    fPackage.markChanged(fSlides[size_t(index - 1)].part);
    fChanged = true;
}

// Appends without looking for an entry already there, so call it once for each new part.
void Presentation::addContentType(const std::string& part, const char* type)
{
    pugi::xml_document* types = fPackage.xmlPart("[Content_Types].xml");
    if (!types)
        throw DocxError(fPath.toStdString() + ": the package has no content types");
    pugi::xml_node override = types->child("Types").append_child("Override");
    // Part names begin with a slash here, while the package's entry names do not:
    // "ppt/slides/slide4.xml" is listed as "/ppt/slides/slide4.xml".
    override.append_attribute("PartName") = ("/" + part).c_str();
    override.append_attribute("ContentType") = type;
    fPackage.markChanged("[Content_Types].xml");
}

// The first title-and-content layout of the presentation's masters, in the masters' order.
std::string Presentation::titleAndContentLayout()
{
    const std::string& main = fPackage.mainPartName();
    pugi::xml_document& rels = relationshipsOf(main, false);
    // The way leads from the presentation to its masters and from each master to its layouts,
    // every step an r:id looked up in the relationships of the part that holds it. A step that
    // does not resolve is skipped and the next one tried.
    for (const pugi::xml_node masterId :
        fPackage.mainPart().child("p:presentation").child("p:sldMasterIdLst").children("p:sldMasterId")) {
        const pugi::xml_node masterRel = relationship(rels, masterId.attribute("r:id").value());
        if (std::string_view(masterRel.attribute("Type").value()) != kMasterType)
            continue;
        const std::string master = resolveTarget(main, masterRel.attribute("Target").value());
        pugi::xml_document* masterPart = fPackage.xmlPart(master);
        if (!masterPart)
            continue;
        pugi::xml_document& masterRels = relationshipsOf(master, false);
        for (const pugi::xml_node layoutId :
            masterPart->child("p:sldMaster").child("p:sldLayoutIdLst").children("p:sldLayoutId")) {
            const pugi::xml_node layoutRel = relationship(masterRels, layoutId.attribute("r:id").value());
            if (std::string_view(layoutRel.attribute("Type").value()) != kLayoutType)
                continue;
            // A target is relative to the part that names it, so the layout is resolved against
            // the master and not against the main part.
            const std::string layout = resolveTarget(master, layoutRel.attribute("Target").value());
            const pugi::xml_document* layoutPart = fPackage.xmlPart(layout);
            // The type attribute "obj" marks the title-and-content layout. The layout's display
            // name would not do, as it can be translated or changed by the user.
            if (layoutPart
                && std::string_view(layoutPart->child("p:sldLayout").attribute("type").value()) == "obj")
                return layout;
        }
    }
    // Thrown before addSlide has changed anything, which is how its promise to leave the
    // presentation as it was is kept.
    throw DocxError(fPath.toStdString() + ": the presentation has no title-and-content layout");
}

int Presentation::newSlideId() const
{
    // One past the highest, as the presentation program counts, so that an id never names another
    // slide than it did; the format's ids end at 2147483647, and past that the first id no slide
    // holds is taken.
    constexpr int kFirst = 256;
    // Starting one below the first id lets a presentation without slides get 256.
    int highest = kFirst - 1;
    for (const Slide& each : fSlides)
        highest = std::max(highest, each.id);
    // Adding 1 to the largest int would overflow, so that case goes on to the search for a gap.
    if (highest < std::numeric_limits<int>::max())
        return highest + 1;
    std::vector<int> used;
    for (const Slide& each : fSlides)
        used.push_back(each.id);
    std::sort(used.begin(), used.end());
    // In the sorted list the candidate moves up past each id that is taken and stops at the first
    // gap: 256, 257, 259 and 2147483647 give 258. Ids below 256 and repeated ones match neither
    // branch and are passed over.
    int id = kFirst;
    for (const int taken : used)
        if (taken == id)
            ++id;
        else if (taken > id)
            break;
    return id;
}

// Checks come first, then the slide's part, its link to the layout, the entries in the package's
// lists and finally the members. The members come last because the slide list is searched by the
// old numbering.
int Presentation::addSlide(int index)
{
    if (index < 1 || index > slideCount() + 1)
        throw std::out_of_range("no place for a slide at " + std::to_string(index));
    const std::string layout = titleAndContentLayout();
    // addContentType makes the same test, but there the new part and its relationships would
    // already exist. Testing here lets the call fail with nothing changed.
    if (!fPackage.xmlPart("[Content_Types].xml"))
        throw DocxError(fPath.toStdString() + ": the package has no content types");
    // The pointer needs no test: titleAndContentLayout has just found this part through the same
    // lookup.
    const pugi::xml_document& layoutPart = *fPackage.xmlPart(layout);

    // A part name of its own beside the other slides.
    const std::string& main = fPackage.mainPartName();
    // New slides go into the folder of the first slide. Without slides, it is "slides/" beside the
    // main part, as "ppt/slides/" for "ppt/presentation.xml".
    const std::string folder = fSlides.empty()
        ? main.substr(0, main.rfind('/') + 1) + "slides/"
        : fSlides.front().part.substr(0, fSlides.front().part.rfind('/') + 1);
    std::string part;
    // The empty name makes the first round run; after that the number rises until the package
    // knows no such part. With three slides and a slide4.xml already present, the new part is
    // slide5.xml. The number in the name says nothing about show order.
    for (int n = slideCount() + 1; part.empty() || fPackage.hasEntry(part) || fPackage.xmlPart(part); ++n)
        part = folder + "slide" + std::to_string(n) + ".xml";

    // The slide: the layout's title and body placeholders at the layout's places, empty.
    pugi::xml_document& slide = fPackage.newXmlPart(part);
    pugi::xml_node root = slide.append_child("p:sld");
    root.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    root.append_attribute("xmlns:p") = "http://schemas.openxmlformats.org/presentationml/2006/main";
    root.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The shape tree is itself a group and needs its own non-visual and group properties ahead of
    // the first shape. It takes id 1, so the shapes start at 2.
    pugi::xml_node tree = root.append_child("p:cSld").append_child("p:spTree");
    pugi::xml_node group = tree.append_child("p:nvGrpSpPr");
    pugi::xml_node groupProperties = group.append_child("p:cNvPr");
    groupProperties.append_attribute("id") = 1;
    groupProperties.append_attribute("name") = "";
    group.append_child("p:cNvGrpSpPr");
    group.append_child("p:nvPr");
    tree.append_child("p:grpSpPr");
    pugi::xml_node title, body;
    // The first match of each kind wins. A placeholder without a type is a content placeholder by
    // the format's default, so an empty type counts as the body; dates, footers and slide numbers
    // match neither and are not copied.
    for (const pugi::xml_node shape :
        layoutPart.child("p:sldLayout").child("p:cSld").child("p:spTree").children("p:sp")) {
        const pugi::xml_node placeholder = shape.child("p:nvSpPr").child("p:nvPr").child("p:ph");
        const std::string_view type = placeholder.attribute("type").value();
        if (!title && placeholder && (type == "title" || type == "ctrTitle"))
            title = shape;
        else if (!body && placeholder && (type.empty() || type == "obj" || type == "body"))
            body = shape;
    }
    int shapeId = 2;
    // The title gets shape id 2 and the body 3. If the layout lacks one of them, its node is null,
    // the lookups below find nothing and a plain placeholder is written instead.
    for (const auto& [shape, isTitle, name] :
        { std::tuple(title, true, "Title 1"), std::tuple(body, false, "Content Placeholder 2") }) {
        pugi::xml_node sp = tree.append_child("p:sp");
        pugi::xml_node nonVisual = sp.append_child("p:nvSpPr");
        pugi::xml_node properties = nonVisual.append_child("p:cNvPr");
        properties.append_attribute("id") = shapeId++;
        properties.append_attribute("name") = name;
        nonVisual.append_child("p:cNvSpPr").append_child("a:spLocks").append_attribute("noGrp") = "1";
        pugi::xml_node placeholder = nonVisual.append_child("p:nvPr");
        // The copy keeps the placeholder's type and idx, which tie the shape to its counterpart on
        // the layout and so to the formatting it inherits.
        if (const pugi::xml_node ph = shape.child("p:nvSpPr").child("p:nvPr").child("p:ph"))
            placeholder.append_copy(ph);
        else if (isTitle)
            placeholder.append_child("p:ph").append_attribute("type") = "title";
        else
            placeholder.append_child("p:ph").append_attribute("idx") = "1";
        pugi::xml_node shapeProperties = sp.append_child("p:spPr");
        // With the layout's a:xfrm copied, the shape has a place of its own, which moveShape
        // needs. Without one on the layout, a:spPr stays empty and the place is inherited.
        if (const pugi::xml_node place = shape.child("p:spPr").child("a:xfrm"))
            shapeProperties.append_copy(place);
        pugi::xml_node text = sp.append_child("p:txBody");
        text.append_child("a:bodyPr");
        text.append_child("a:lstStyle");
        // A text body needs at least one paragraph. With this one, paragraphCount is 1 from the
        // start and insertText can address paragraph 1.
        text.append_child("a:p");
    }
    root.append_child("p:clrMapOvr").append_child("a:masterClrMapping");

    pugi::xml_document& slideRels = relationshipsOf(part, true);
    pugi::xml_node layoutRel = slideRels.child("Relationships").append_child("Relationship");
    layoutRel.append_attribute("Id") = "rId1";
    layoutRel.append_attribute("Type") = kLayoutType;
    layoutRel.append_attribute("Target") = relativeTarget(part, layout).c_str();

    pugi::xml_document& rels = relationshipsOf(main, true);
    // This id joins two entries: the relationship that names the slide's part, and the r:id of the
    // slide's entry in the slide list below.
    const std::string relId = newRelationshipId(rels);
    pugi::xml_node slideRel = rels.child("Relationships").append_child("Relationship");
    slideRel.append_attribute("Id") = relId.c_str();
    slideRel.append_attribute("Type") = kSlideType;
    slideRel.append_attribute("Target") = relativeTarget(main, part).c_str();
    fPackage.markChanged(relationshipsName(main));
    addContentType(part, kSlideContentType);

    pugi::xml_node presentation = fPackage.mainPart().child("p:presentation");
    pugi::xml_node list = presentation.child("p:sldIdLst");
    if (!list) {
        pugi::xml_node after;
        // The slide list stands after the lists of masters. The loop names these in file order, so
        // the last one found is the one to insert behind.
        for (const char* master : { "p:sldMasterIdLst", "p:notesMasterIdLst", "p:handoutMasterIdLst" })
            if (const pugi::xml_node found = presentation.child(master))
                after = found;
        list = after ? presentation.insert_child_after("p:sldIdLst", after)
                     : presentation.prepend_child("p:sldIdLst");
    }
    const int id = newSlideId();
    pugi::xml_node entry;
    if (index <= slideCount()) {
        // Ids are compared as numbers: "0256" is slide 256.
        pugi::xml_node before;
        for (const pugi::xml_node each : list.children("p:sldId"))
            if (!before && each.attribute("id").as_int() == fSlides[size_t(index - 1)].id)
                before = each;
        // The new entry goes before that of the slide now at index, found by its id and not by
        // counting entries. If no entry has the id, it goes to the end.
        entry = before ? list.insert_child_before("p:sldId", before) : list.append_child("p:sldId");
    } else
        entry = list.append_child("p:sldId");
    entry.append_attribute("id") = id;
    entry.append_attribute("r:id") = relId.c_str();
    fPackage.markChanged(main);

    fSlides.insert(fSlides.begin() + (index - 1), Slide { id, part });
    // With slides 1 to 4 and number 3 selected, an insertion at 2 makes it number 4, still the
    // same slide; an insertion at 4 leaves it at 3. A selection of 0 means there was no slide, so
    // the new one is selected.
    if (fSelected >= index || fSelected == 0)
        fSelected = fSelected == 0 ? index : fSelected + 1;
    // index is at least 1, so a position of 0, no show running, stays 0.
    if (fShowPosition >= index)
        ++fShowPosition;
    fChanged = true;
    return id;
}

bool Presentation::followsMasterBackground(int index) const
{
    // Any p:bg counts as the slide's own, including one that refers to the theme's list instead of
    // holding a fill.
    return !slidePart(index).child("p:sld").child("p:cSld").child("p:bg");
}

void Presentation::setFollowMasterBackground(int index, bool follow)
{
    pugi::xml_node common = slidePart(index).child("p:sld").child("p:cSld");
    // Returns when the slide is already in the state asked for, so an existing background keeps
    // its colour and the presentation is not marked changed.
    if (follow == !common.child("p:bg"))
        return;
    if (follow) {
        removeNode(common.child("p:bg"));
    } else {
        // The slide's own background starts as what it showed: the master's plain fill, else white.
        std::optional<QRgb> master;
        // A slide does not name its master; the way there is slide, layout, master, through the
        // relationships of each. A master fill that is a theme colour reads as nullopt and gives
        // white, as a missing one does.
        pugi::xml_document& rels = relationshipsOf(fSlides[size_t(index - 1)].part, false);
        for (const pugi::xml_node rel : rels.child("Relationships").children("Relationship"))
            if (std::string_view(rel.attribute("Type").value()) == kLayoutType) {
                const std::string layout
                    = resolveTarget(fSlides[size_t(index - 1)].part, rel.attribute("Target").value());
                for (const pugi::xml_node masterRel :
                    relationshipsOf(layout, false).child("Relationships").children("Relationship"))
                    if (std::string_view(masterRel.attribute("Type").value()) == kMasterType)
                        if (const pugi::xml_document* masterPart
                            = fPackage.xmlPart(resolveTarget(layout, masterRel.attribute("Target").value())))
                            master = colorOf(masterPart->child("p:sldMaster")
                                                 .child("p:cSld")
                                                 .child("p:bg")
                                                 .child("p:bgPr")
                                                 .child("a:solidFill"));
            }
        // p:bg has to be the first child of p:cSld, ahead of the shape tree; inside p:bgPr the
        // fill comes before the effects.
        pugi::xml_node background = common.prepend_child("p:bg").append_child("p:bgPr");
        putColor(background.append_child("a:solidFill"), master.value_or(0xffffff));
        background.append_child("a:effectLst");
    }
    slideChanged(index);
}

std::optional<QRgb> Presentation::backgroundColor(int index) const
{
    // Besides a slide that follows its master, a background that is a theme reference, a theme
    // colour, a gradient or a picture also gives nullopt.
    return colorOf(
        slidePart(index).child("p:sld").child("p:cSld").child("p:bg").child("p:bgPr").child("a:solidFill"));
}

bool Presentation::setBackgroundColor(int index, QRgb color)
{
    pugi::xml_node background = slidePart(index).child("p:sld").child("p:cSld").child("p:bg");
    if (!background)
        return false;
    pugi::xml_node properties = background.child("p:bgPr");
    if (!properties) {
        // A background taken from the theme's list (p:bgRef) becomes a plain one.
        removeChildren(background, { "p:bgRef" });
        properties = background.append_child("p:bgPr");
        properties.append_child("a:effectLst");
    }
    putSolidFill(properties, color, { "a:effectLst", "a:effectDag", "a:extLst" });
    slideChanged(index);
    return true;
}

std::optional<QRgb> Presentation::fillColor(int index, int shapeId, FillColor which) const
{
    // A shape that does not exist yields null nodes all the way down and nullopt, the same answer
    // as for a shape without a plain colour.
    const pugi::xml_node properties = shapeNode(index, shapeId).child("p:spPr");
    if (const pugi::xml_node pattern = properties.child("a:pattFill"))
        return colorOf(pattern.child(which == FillColor::Fore ? "a:fgClr" : "a:bgClr"));
    if (which == FillColor::Back)
        return std::nullopt;
    return colorOf(properties.child("a:solidFill"));
}

// Asking for the back colour of a shape without a pattern returns true, as the shape exists, but
// does not mark the slide changed.
bool Presentation::setFillColor(int index, int shapeId, FillColor which, QRgb color)
{
    pugi::xml_node shape = shapeNode(index, shapeId);
    if (!shape)
        return false;
    pugi::xml_node properties = shape.child("p:spPr");
    if (!properties)
        properties = shape.insert_child_after("p:spPr", shape.first_child());
    // A pattern is recoloured and stays a pattern, whichever colour is set. Its foreground stands
    // before its background, so a new a:fgClr is placed ahead of a:bgClr.
    if (pugi::xml_node pattern = properties.child("a:pattFill"))
        putColor(childOrNew(pattern, which == FillColor::Fore ? "a:fgClr" : "a:bgClr",
                     which == FillColor::Fore ? std::initializer_list<const char*> { "a:bgClr" }
                                              : std::initializer_list<const char*> {}),
            color);
    else if (which == FillColor::Fore)
        putSolidFill(properties, color, kAfterShapeFill);
    else
        return true;
    slideChanged(index);
    return true;
}

bool Presentation::setSolidFill(int index, int shapeId)
{
    if (!shapeNode(index, shapeId))
        return false;
    // A plain fill is kept as it is, a theme colour included, which would read as nullopt below
    // and turn white.
    if (shapeNode(index, shapeId).child("p:spPr").child("a:solidFill"))
        return true;
    // The colour has to be read before the pattern is removed, since it is the pattern's
    // foreground. The pattern then has to go before setFillColor runs, or that would just recolour
    // it. Other fills are replaced by setFillColor itself and, having no fore colour here, become
    // white.
    const QRgb fore = fillColor(index, shapeId, FillColor::Fore).value_or(0xffffff);
    removeChildren(shapeNode(index, shapeId).child("p:spPr"), { "a:pattFill" });
    return setFillColor(index, shapeId, FillColor::Fore, fore);
}

pugi::xml_node Presentation::textBodyOf(int index, int shapeId, bool create)
{
    pugi::xml_node shape = shapeNode(index, shapeId);
    pugi::xml_node body = shape.child("p:txBody");
    // Among shapes without text, just p:sp gets a body; pictures, lines and frames give a null
    // node. So does a missing shape, whose name is empty.
    if (body || !create || std::string_view(shape.name()) != "p:sp")
        return body;
    // Extensions close a shape, so the body goes before p:extLst when there is one.
    body = shape.child("p:extLst") ? shape.insert_child_before("p:txBody", shape.child("p:extLst"))
                                   : shape.append_child("p:txBody");
    body.append_child("a:bodyPr");
    body.append_child("a:lstStyle");
    body.append_child("a:p");
    return body;
}

pugi::xml_node Presentation::paragraphOf(int index, int shapeId, int paragraph) const
{
    // Counting starts at 1, so 0 or a number past the last paragraph gives a null node.
    int n = 0;
    for (const pugi::xml_node each : shapeNode(index, shapeId).child("p:txBody").children("a:p"))
        if (++n == paragraph)
            return each;
    return {};
}

int Presentation::paragraphCount(int index, int shapeId) const
{
    // Without a shape or a text body the range is empty and the count 0.
    const auto paragraphs = shapeNode(index, shapeId).child("p:txBody").children("a:p");
    return int(std::distance(paragraphs.begin(), paragraphs.end()));
}

bool Presentation::insertText(int index, int shapeId, int paragraph, const QString& text)
{
    // Tested before textBodyOf may create a body, so a refused call changes nothing. A shape
    // without text has 0 paragraphs and accepts just paragraph 0.
    if (paragraph < 0 || paragraph > paragraphCount(index, shapeId))
        return false;
    pugi::xml_node body = textBodyOf(index, shapeId, true);
    if (!body)
        return false;
    if (!body.child("a:p"))
        body.append_child("a:p");
    // The body's last child need not be a paragraph, so the loop steps back to one. It ends
    // because the lines above made sure that there is one.
    pugi::xml_node at = paragraph == 0 ? body.last_child() : paragraphOf(index, shapeId, paragraph);
    while (std::string_view(at.name()) != "a:p")
        at = at.previous_sibling();

    // CR LF comes first in the pattern; otherwise "a\r\nb" would split twice and gain an empty
    // paragraph. Splitting empty text still gives one empty piece, so front() is valid.
    const QStringList pieces = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Taken once, before any run is added, so every piece gets the same formatting.
    const pugi::xml_node properties = templateProperties(at);
    appendRun(at, pieces.front(), properties);
    pugi::xml_node previous = at;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // A new paragraph carries on the one it was split from: its properties, its end's formatting.
        pugi::xml_node next = body.insert_child_after("a:p", previous);
        if (const pugi::xml_node paragraphProperties = at.child("a:pPr"))
            next.append_copy(paragraphProperties);
        if (const pugi::xml_node end = at.child("a:endParaRPr"))
            next.append_copy(end);
        else if (properties) {
            // Without end properties to copy, the run's formatting is used under the other name,
            // so that a paragraph left empty still keeps its size and font for text added later.
            pugi::xml_node end = next.append_copy(properties);
            end.set_name("a:endParaRPr");
        }
        appendRun(next, pieces[i], properties);
        // Each new paragraph goes after the one before it; inserting after the starting paragraph
        // every time would reverse their order.
        previous = next;
    }
    slideChanged(index);
    return true;
}

bool Presentation::formatText(int index, int shapeId, int first, int last, const TextFormat& format)
{
    // A shape without paragraphs fails here too, as last is at least 1 and the count is 0.
    if (first < 1 || last < first || last > paragraphCount(index, shapeId))
        return false;
    for (int n = first; n <= last; ++n) {
        pugi::xml_node paragraph = paragraphOf(index, shapeId, n);
        for (pugi::xml_node run : paragraph.children()) {
            // Text runs, fields and line breaks each carry an a:rPr as their first child. Leaving
            // out fields or breaks would let a slide number or an empty line keep its old size.
            if (!named(run, { "a:r", "a:fld", "a:br" }))
                continue;
            pugi::xml_node properties = run.child("a:rPr");
            if (!properties)
                properties = run.prepend_child("a:rPr");
            formatCharacters(properties, format);
        }
        // Skipped when just bullet or level change, so that no empty a:endParaRPr is added.
        if (format.size || format.color || format.fontName)
            formatCharacters(childOrNew(paragraph, "a:endParaRPr", { "a:extLst" }), format);
        formatParagraph(paragraph, format);
    }
    slideChanged(index);
    return true;
}

Presentation::TextFormat Presentation::textFormat(int index, int shapeId, int paragraph) const
{
    TextFormat format;
    const pugi::xml_node at = paragraphOf(index, shapeId, paragraph);
    const pugi::xml_node run = at.child("a:r");
    // A first run without a:rPr leaves size, font and colour unset; the paragraph's end is read
    // just when there is no run at all.
    const pugi::xml_node characters = run ? run.child("a:rPr") : at.child("a:endParaRPr");
    if (const pugi::xml_attribute size = characters.attribute("sz"))
        format.size = size.as_double() / 100;
    if (const pugi::xml_node latin = characters.child("a:latin"))
        format.fontName = QString::fromUtf8(latin.attribute("typeface").value());
    format.color = colorOf(characters.child("a:solidFill"));
    const pugi::xml_node properties = at.child("a:pPr");
    // With none of these elements the member stays unset: the bullet then comes from the list
    // style, layout or master, which are not read here.
    if (properties.child("a:buNone"))
        format.bullet = false;
    else if (properties.child("a:buChar") || properties.child("a:buAutoNum") || properties.child("a:buBlip"))
        format.bullet = true;
    if (const pugi::xml_attribute level = properties.attribute("lvl"))
        format.indentLevel = level.as_int() + 1;
    return format;
}

std::optional<Presentation::RulerLevel> Presentation::rulerLevel(int index, int shapeId, int level) const
{
    if (level < 1 || level > 9)
        return std::nullopt;
    const std::string name = "a:lvl" + std::to_string(level) + "pPr";
    const pugi::xml_node properties
        = shapeNode(index, shapeId).child("p:txBody").child("a:lstStyle").child(name.c_str());
    if (!properties)
        return std::nullopt;
    // indent is relative to marL, while RulerLevel counts both from the text's edge. A hanging
    // indent of marL 342900 and indent -342900 gives firstMargin 0 and leftMargin 342900. A
    // missing attribute counts as 0.
    const std::int64_t left = properties.attribute("marL").as_llong();
    return RulerLevel { left + properties.attribute("indent").as_llong(), left };
}

bool Presentation::setRulerLevel(int index, int shapeId, int level, const RulerLevel& margins)
{
    // Tested before textBodyOf, so a bad level does not leave a new text body behind.
    if (level < 1 || level > 9)
        return false;
    pugi::xml_node body = textBodyOf(index, shapeId, true);
    if (!body)
        return false;
    pugi::xml_node styles = body.child("a:lstStyle");
    // The list style stands between a:bodyPr and the first paragraph.
    if (!styles)
        styles = body.child("a:bodyPr") ? body.insert_child_after("a:lstStyle", body.child("a:bodyPr"))
                                        : body.prepend_child("a:lstStyle");
    const std::string name = "a:lvl" + std::to_string(level) + "pPr";
    pugi::xml_node properties = styles.child(name.c_str());
    if (!properties) {
        // Levels stand in order, after the default paragraph properties.
        pugi::xml_node before;
        for (const pugi::xml_node each : styles.children()) {
            const std::string_view other = each.name();
            // A level's name, such as "a:lvl4pPr", has 9 characters with its digit at position 5.
            // With levels 1 and 4 present, level 2 goes before 4; the default properties, whose
            // name is shorter, are passed over.
            if (other == "a:extLst"
                || (other.size() == 9 && other.substr(0, 5) == "a:lvl" && other[5] - '0' > level)) {
                before = each;
                break;
            }
        }
        properties
            = before ? styles.insert_child_before(name.c_str(), before) : styles.append_child(name.c_str());
    }
    for (const char* attribute : { "marL", "indent" })
        if (!properties.attribute(attribute))
            properties.append_attribute(attribute);
    // The reverse of rulerLevel: a first line at 0 and the others at 342900 are written as marL
    // 342900 and indent -342900.
    properties.attribute("marL") = static_cast<long long>(margins.leftMargin);
    properties.attribute("indent") = static_cast<long long>(margins.firstMargin - margins.leftMargin);
    slideChanged(index);
    return true;
}

} // namespace platform::office
