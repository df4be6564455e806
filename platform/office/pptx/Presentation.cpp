/*
 * Reads and edits a presentation's slides directly in the XML parts of its package. The
 * constructor turns the slide list into pairs of id and part name, and the methods reach a slide
 * through its 1-based index, slidePart and, for media, the slide's relationships part. Edits
 * change the parsed XML in place, then mark the part in the package and set fChanged; save relies
 * on that flag and writes nothing without it. Lookups lean on pugixml's null nodes, which give
 * empty values when an element is absent.
 */
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/PackageParts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace platform::office {

using namespace parts;

namespace {

constexpr const char* kAudioType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/audio";
constexpr const char* kImageType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* kPosterPart = "ppt/media/telloraSpeaker.png";

// An absent attribute reads as 0, which the slide size methods use to tell that they need their
// defaults.
std::int64_t number(const pugi::xml_attribute& attribute)
{
    return attribute ? std::int64_t(attribute.as_llong()) : 0;
}

// The text of a text body as the presentation program gives it: paragraphs separated by CR, a
// line break inside a paragraph as a vertical tab.
QString textOf(const pugi::xml_node body)
{
    QString text;
    // A flag and not a test for empty text, so that an empty first paragraph still counts: "" and
    // "B" give "\rB", while "A" and "B" give "A\rB".
    bool first = true;
    for (const pugi::xml_node paragraph : body.children("a:p")) {
        if (!first)
            text += QLatin1Char('\r');
        first = false;
        for (const pugi::xml_node part : paragraph.children()) {
            const std::string_view name = part.name();
            if (name == "a:r" || name == "a:fld")
                text += QString::fromUtf8(part.child("a:t").text().get());
            else if (name == "a:br")
                text += QLatin1Char('\v');
        }
    }
    return text;
}

// Both title kinds count, the ordinary and the centred one. The element must be a p:sp, so a
// picture in a placeholder is not taken for a title.
bool isTitle(const pugi::xml_node shape)
{
    const std::string_view type
        = shape.child("p:nvSpPr").child("p:nvPr").child("p:ph").attribute("type").value();
    return std::string_view(shape.name()) == "p:sp" && (type == "title" || type == "ctrTitle");
}

// The shape's own non-visual properties (p:cNvPr) and its place (a:xfrm).
pugi::xml_node commonProperties(const pugi::xml_node shape)
{
    // The wrapper around p:cNvPr is named differently for each kind of shape (p:nvSpPr, p:nvPicPr
    // and so on), so every child is tried. The search goes one level deep, which keeps a group
    // from answering with the properties of a shape inside it.
    for (const pugi::xml_node child : shape.children())
        if (const pugi::xml_node properties = child.child("p:cNvPr"))
            return properties;
    return {};
}

// A graphic frame holds its p:xfrm directly and a group keeps its a:xfrm in p:grpSpPr; the other
// kinds have it in p:spPr. The result is a null node when the shape states no place of its own.
pugi::xml_node placeOf(const pugi::xml_node shape)
{
    const std::string_view name = shape.name();
    if (name == "p:graphicFrame")
        return shape.child("p:xfrm");
    if (name == "p:grpSp")
        return shape.child("p:grpSpPr").child("a:xfrm");
    return shape.child("p:spPr").child("a:xfrm");
}

// The shape tree also holds its own properties and possibly an extension list; this keeps them out
// of shape lists and id lookups.
bool isShape(const pugi::xml_node node)
{
    const std::string_view name = node.name();
    return name == "p:sp" || name == "p:pic" || name == "p:grpSp" || name == "p:graphicFrame"
        || name == "p:cxnSp";
}

pugi::xml_node mediaLinkOf(const pugi::xml_node picture)
{
    const pugi::xml_node properties = picture.child("p:nvPicPr").child("p:nvPr");
    for (const char* kind : { "a:audioFile", "a:videoFile", "a:wavAudioFile", "a:quickTimeFile" })
        if (const pugi::xml_node link = properties.child(kind))
            return link;
    return {};
}

// The order of the tests decides: a placeholder that is also marked as a text box is a
// Placeholder, and a picture with a media link is Media. What passes all the name tests is taken
// as a graphic frame, so callers filter with isShape first.
SlideShapeType typeOf(const pugi::xml_node shape)
{
    const std::string_view name = shape.name();
    if (name == "p:sp") {
        if (shape.child("p:nvSpPr").child("p:nvPr").child("p:ph"))
            return SlideShapeType::Placeholder;
        if (shape.child("p:nvSpPr").child("p:cNvSpPr").attribute("txBox").as_bool())
            return SlideShapeType::TextBox;
        return SlideShapeType::AutoShape;
    }
    if (name == "p:pic")
        return mediaLinkOf(shape) ? SlideShapeType::Media : SlideShapeType::Picture;
    if (name == "p:grpSp")
        return SlideShapeType::Group;
    if (name == "p:cxnSp")
        return SlideShapeType::Line;
    const pugi::xml_node data = shape.child("a:graphic").child("a:graphicData");
    if (data.child("a:tbl"))
        return SlideShapeType::Table;
    if (data.child("c:chart"))
        return SlideShapeType::Chart;
    return SlideShapeType::EmbeddedObject;
}

} // namespace

QImage speakerPicture()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(4, 12);
    body.lineTo(10, 12);
    body.lineTo(18, 5);
    body.lineTo(18, 27);
    body.lineTo(10, 20);
    body.lineTo(4, 20);
    body.closeSubpath();
    painter.fillPath(body, QColor(40, 70, 140));
    painter.setPen(QPen(QColor(40, 70, 140), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, with 0 at three o'clock. Starting at -60 and
    // spanning 120 degrees, both arcs run to +60 and so bulge to the right, away from the
    // speaker's body.
    painter.drawArc(QRectF(14, 10, 10, 12), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(12, 5, 18, 22), -60 * 16, 120 * 16);
    painter.end();
    return image;
}

namespace {

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The link's target: relative to the presentation's folder (URL-encoded, '/' separated) when the
// file lies in or below it, else a file URL.
std::string linkTarget(const QString& presentation, const QString& file)
{
    const QDir folder = QFileInfo(presentation).absoluteDir();
    const QString absolute = QFileInfo(file).absoluteFilePath();
    const QString relative = folder.relativeFilePath(absolute);
    if (!QFileInfo(file).isRelative()
        && (relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..")))
        return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded).toStdString();
    // A path given as relative is kept as it was given, apart from its separators, and not
    // recomputed against the folder.
    const QString stored = QFileInfo(file).isRelative() ? QDir::fromNativeSeparators(file) : relative;
    return QUrl::toPercentEncoding(stored, "/").toStdString();
}

// Undoes linkTarget: a file URL gives a local path, anything else is just percent-decoded. A
// relative link stays relative, so a caller has to resolve it against the presentation's folder.
QString linkOfTarget(const std::string& target)
{
    const QString text = QString::fromStdString(target);
    const QUrl url(text);
    if (url.isLocalFile())
        return url.toLocalFile();
    return QUrl::fromPercentEncoding(target.c_str());
}

} // namespace

// With Opening::AsNew the content is read from path, but the presentation takes a placeholder name
// and fNew makes save refuse until saveAs has given it a file.
Presentation::Presentation(const QString& path, Opening opening)
    : fPath(opening == Opening::AsNew ? QStringLiteral("Presentation1") : path)
    , fPackage(path, "p:presentation")
    , fNew(opening == Opening::AsNew)
{
    pugi::xml_document& rels = relationshipsOf(fPackage.mainPartName(), false);
    for (const pugi::xml_node slide :
        fPackage.mainPart().child("p:presentation").child("p:sldIdLst").children("p:sldId")) {
        const pugi::xml_node rel = relationship(rels, slide.attribute("r:id").value());
        const int id = slide.attribute("id").as_int();
        const std::string part = resolveTarget(fPackage.mainPartName(), rel.attribute("Target").value());
        // Checked here once so that the other methods can count on each entry having a positive id
        // and an existing part; 0 stays free to mean "none".
        if (!rel || id <= 0 || !fPackage.hasEntry(part))
            throw DocxError(path.toStdString() + ": the slide list names a slide the package does not hold");
        // Added before the check below because slidePart looks the slide up in fSlides: the new
        // size is the 1-based index of the slide just added.
        fSlides.push_back({ id, part });
        if (!slidePart(int(fSlides.size())).child("p:sld").child("p:cSld").child("p:spTree"))
            throw DocxError(path.toStdString() + ": " + part + " holds no slide");
    }
    fSelected = fSlides.empty() ? 0 : 1;
}

void Presentation::save()
{
    if (fNew)
        throw DocxError(fPath.toStdString() + " has no file yet: it is saved under a name first");
    // Comes after the test for fNew, so an unsaved new presentation throws even when nothing was
    // changed.
    if (!fChanged)
        return;
    fPackage.write(fPath);
    fChanged = false;
}

void Presentation::saveAs(const QString& path)
{
    // The package is written first: if that throws, the path and both flags still describe the old
    // state.
    fPackage.saveAs(path);
    fPath = path;
    fNew = false;
    fChanged = false;
}

std::int64_t Presentation::slideWidth() const
{
    const auto width = number(fPackage.mainPart().child("p:presentation").child("p:sldSz").attribute("cx"));
    // A missing or non-positive size falls back to a fixed default, so callers can divide by the
    // result.
    return width > 0 ? width : 9144000;
}

std::int64_t Presentation::slideHeight() const
{
    const auto height = number(fPackage.mainPart().child("p:presentation").child("p:sldSz").attribute("cy"));
    return height > 0 ? height : 6858000;
}

int Presentation::slideId(int index) const
{
    if (index < 1 || index > slideCount())
        throw std::out_of_range("no slide " + std::to_string(index));
    return fSlides[size_t(index - 1)].id;
}

int Presentation::slideIndex(int slideId) const
{
    for (size_t i = 0; i < fSlides.size(); ++i)
        if (fSlides[i].id == slideId)
            return int(i + 1);
    // Indexes start at 1, so 0 can stand for an id no slide has.
    return 0;
}

// Returns the live document although the method is const. Whoever edits it must also call
// markChanged for the part and set fChanged, or save will skip the edit.
pugi::xml_document& Presentation::slidePart(int index) const
{
    if (index < 1 || index > slideCount())
        throw std::out_of_range("no slide " + std::to_string(index));
    pugi::xml_document* part = fPackage.xmlPart(fSlides[size_t(index - 1)].part);
    if (!part)
        throw DocxError(fPath.toStdString() + ": the package has no part " + fSlides[size_t(index - 1)].part);
    return *part;
}

pugi::xml_document& Presentation::relationshipsOf(const std::string& part, bool create) const
{
    const std::string name = relationshipsName(part);
    if (pugi::xml_document* rels = fPackage.xmlPart(name))
        return *rels;
    if (!create) {
        // One empty document shared by all callers that only look things up; relationship finds
        // nothing in it. It must not be written to, so code that adds relationships passes create
        // as true.
        static pugi::xml_document none;
        return none;
    }
    pugi::xml_document& made = fPackage.newXmlPart(name);
    made.append_child("Relationships").append_attribute("xmlns") = kRelationshipsNs;
    return made;
}

bool Presentation::hasTitle(int index) const
{
    for (const pugi::xml_node shape :
        slidePart(index).child("p:sld").child("p:cSld").child("p:spTree").children())
        if (isTitle(shape))
            return true;
    return false;
}

QString Presentation::title(int index) const
{
    const int id = titleShape(index);
    return id == 0 ? QString() : shapeText(index, id);
}

int Presentation::titleShape(int index) const
{
    for (const pugi::xml_node shape :
        slidePart(index).child("p:sld").child("p:cSld").child("p:spTree").children())
        if (isTitle(shape))
            return commonProperties(shape).attribute("id").as_int();
    return 0;
}

QString Presentation::shapeText(int index, int shapeId) const
{
    // An unknown shape id gives a null node and so an empty text, the same result as for a shape
    // without text; an index out of range throws.
    return textOf(shapeNode(index, shapeId).child("p:txBody"));
}

// Lists the direct children of the shape tree, in document order. A group appears as one entry,
// and the shapes inside it are not listed.
std::vector<SlideShape> Presentation::shapes(int index) const
{
    const pugi::xml_document& slide = slidePart(index); // throws for a slide it does not have
    pugi::xml_document& rels = relationshipsOf(fSlides[size_t(index - 1)].part, false);
    std::vector<SlideShape> shapes;
    for (const pugi::xml_node node : slide.child("p:sld").child("p:cSld").child("p:spTree").children()) {
        if (!isShape(node))
            continue;
        SlideShape shape;
        const pugi::xml_node properties = commonProperties(node);
        shape.id = properties.attribute("id").as_int();
        shape.name = QString::fromUtf8(properties.attribute("name").value());
        shape.type = typeOf(node);
        const pugi::xml_node place = placeOf(node);
        shape.left = number(place.child("a:off").attribute("x"));
        shape.top = number(place.child("a:off").attribute("y"));
        shape.width = number(place.child("a:ext").attribute("cx"));
        shape.height = number(place.child("a:ext").attribute("cy"));
        if (const pugi::xml_node link = mediaLinkOf(node)) {
            const pugi::xml_node rel = relationship(rels, link.attribute("r:link").value());
            // The link is filled in just for external targets, since those name files outside the
            // package; for other media it stays empty.
            if (rel && std::string_view(rel.attribute("TargetMode").value()) == "External")
                shape.link = linkOfTarget(rel.attribute("Target").value());
        }
        shapes.push_back(shape);
    }
    return shapes;
}

// The picture is stored once per package and shared by all media objects, so later calls find the
// entry and only see to its content type.
std::string Presentation::posterPart()
{
    if (!fPackage.hasEntry(kPosterPart))
        fPackage.putEntry(kPosterPart, pngOf(speakerPicture()));
    if (!fPackage.xmlPart("[Content_Types].xml"))
        throw DocxError(fPath.toStdString() + ": the package has no content types");
    declareDefaultType(fPackage, "png", "image/png");
    return kPosterPart;
}

// Adds a linked sound: the file itself stays outside the package, and the slide gets a picture
// shape that refers to two new relationships, one to the file and one to the poster image. Returns
// the new shape's id. An invalid index throws in slidePart, before anything is added.
int Presentation::addMediaObject(int index, const QString& file, std::int64_t left, std::int64_t top,
    std::int64_t width, std::int64_t height)
{
    pugi::xml_document& slide = slidePart(index);
    const std::string& part = fSlides[size_t(index - 1)].part;
    pugi::xml_document& rels = relationshipsOf(part, true);

    const std::string poster = posterPart();
    pugi::xml_node root = rels.child("Relationships");
    const std::string audioId = newRelationshipId(rels);
    pugi::xml_node audio = root.append_child("Relationship");
    audio.append_attribute("Id") = audioId.c_str();
    audio.append_attribute("Type") = kAudioType;
    audio.append_attribute("Target") = linkTarget(fPath, file).c_str();
    audio.append_attribute("TargetMode") = "External";
    // Must come after the audio relationship is appended, because the next id is worked out from
    // those present. With rId1 to rId3 in use, audio gets rId4 and the picture rId5; asked for
    // together, both would be rId4.
    const std::string pictureId = newRelationshipId(rels);
    pugi::xml_node picture = root.append_child("Relationship");
    picture.append_attribute("Id") = pictureId.c_str();
    picture.append_attribute("Type") = kImageType;
    picture.append_attribute("Target") = ("../" + poster.substr(poster.find('/') + 1)).c_str();
    // The "../" form fits a slide one folder below "ppt", such as ppt/slides/slide1.xml. For a
    // slide stored elsewhere it would resolve to another name, so the target is then written from
    // the package root.
    if (resolveTarget(part, picture.attribute("Target").value()) != poster)
        picture.attribute("Target") = ("/" + poster).c_str();
    fPackage.markChanged(relationshipsName(part));

    int shapeId = 0;
    // Shape ids must be unique on the slide, so the search covers the whole document, including
    // shapes inside groups and the tree's own properties. Ids 1, 2 and 7 give 8.
    for (const pugi::xpath_node found : slide.select_nodes("//p:cNvPr"))
        shapeId = std::max(shapeId, found.node().attribute("id").as_int());
    ++shapeId;

    pugi::xml_node tree = slide.child("p:sld").child("p:cSld").child("p:spTree");
    // An extension list has to stay the last child of the tree, so the picture goes in front of
    // it. Being the last shape also puts it on top of the others.
    pugi::xml_node last = tree.child("p:extLst");
    pugi::xml_node pic = last ? tree.insert_child_before("p:pic", last) : tree.append_child("p:pic");
    pugi::xml_node nonVisual = pic.append_child("p:nvPicPr");
    pugi::xml_node properties = nonVisual.append_child("p:cNvPr");
    properties.append_attribute("id") = shapeId;
    properties.append_attribute("name") = QFileInfo(file).fileName().toUtf8().constData();
    nonVisual.append_child("p:cNvPicPr").append_child("a:picLocks").append_attribute("noChangeAspect") = "1";
    nonVisual.append_child("p:nvPr").append_child("a:audioFile").append_attribute("r:link") = audioId.c_str();
    pugi::xml_node fill = pic.append_child("p:blipFill");
    fill.append_child("a:blip").append_attribute("r:embed") = pictureId.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node shapeProperties = pic.append_child("p:spPr");
    pugi::xml_node place = shapeProperties.append_child("a:xfrm");
    pugi::xml_node offset = place.append_child("a:off");
    offset.append_attribute("x") = static_cast<long long>(left);
    offset.append_attribute("y") = static_cast<long long>(top);
    pugi::xml_node extent = place.append_child("a:ext");
    // A negative extent is not valid in the format, so it is stored as 0.
    extent.append_attribute("cx") = static_cast<long long>(std::max<std::int64_t>(width, 0));
    extent.append_attribute("cy") = static_cast<long long>(std::max<std::int64_t>(height, 0));
    pugi::xml_node geometry = shapeProperties.append_child("a:prstGeom");
    geometry.append_attribute("prst") = "rect";
    geometry.append_child("a:avLst");

    fPackage.markChanged(part);
    fChanged = true;
    return shapeId;
}

// Looks at the top level of the slide, as shapes does, so the ids listed there are the ones found
// here. A null node means no such shape.
pugi::xml_node Presentation::shapeNode(int index, int shapeId) const
{
    for (const pugi::xml_node node :
        slidePart(index).child("p:sld").child("p:cSld").child("p:spTree").children())
        if (isShape(node) && commonProperties(node).attribute("id").as_int() == shapeId)
            return node;
    return {};
}

bool Presentation::moveShape(int index, int shapeId, std::int64_t left, std::int64_t top)
{
    const pugi::xml_node offset = placeOf(shapeNode(index, shapeId)).child("a:off");
    // A shape without its own offset, such as a placeholder that takes its place from the layout,
    // is not moved: the result is false and nothing is marked as changed.
    if (!offset)
        return false;
    offset.attribute("x") = static_cast<long long>(left);
    offset.attribute("y") = static_cast<long long>(top);
    fPackage.markChanged(fSlides[size_t(index - 1)].part);
    fChanged = true;
    return true;
}

void Presentation::removeRelationship(const std::string& part, const std::string& id)
{
    pugi::xml_document& rels = relationshipsOf(part, false);
    if (const pugi::xml_node rel = relationship(rels, id)) {
        removeNode(rel);
        fPackage.markChanged(relationshipsName(part));
    }
}

bool Presentation::deleteShape(int index, int shapeId)
{
    const pugi::xml_node node = shapeNode(index, shapeId);
    if (!node)
        return false;
    const std::string& part = fSlides[size_t(index - 1)].part;
    // A relationship goes with the shape only when no other shape of the slide still uses it.
    std::vector<std::string> ids;
    // Collected before the node is removed, while its attributes can still be read. The query
    // reaches down into groups, so the links of nested shapes are included.
    for (const pugi::xpath_node used : node.select_nodes(".//@r:link | .//@r:embed"))
        ids.emplace_back(used.attribute().value());
    // Has to happen before the search for other users below, or the deleted shape's own references
    // would keep its relationships alive.
    removeNode(node);
    pugi::xml_document& slide = slidePart(index);
    for (const std::string& id : ids) {
        const std::string query = "//@r:link[.='" + id + "'] | //@r:embed[.='" + id + "']";
        // An apostrophe in the id would end the quoted string in the query, so such a relationship
        // is left in place. An id listed twice does no harm: the second removal finds nothing.
        if (id.find('\'') == std::string::npos && slide.select_nodes(query.c_str()).empty())
            removeRelationship(part, id);
    }
    // The poster image is shared between slides, so it may go only when no slide's relationships
    // point to it any more. If slides 1 and 2 each have a sound, deleting the one on slide 1
    // leaves the image for slide 2.
    bool posterUsed = false;
    for (const Slide& each : fSlides) {
        pugi::xml_document& rels = relationshipsOf(each.part, false);
        for (const pugi::xml_node rel : rels.child("Relationships").children("Relationship"))
            posterUsed = posterUsed
                || (std::string_view(rel.attribute("TargetMode").value()) != "External"
                    && resolveTarget(each.part, rel.attribute("Target").value()) == kPosterPart);
    }
    if (!posterUsed && fPackage.hasEntry(kPosterPart))
        fPackage.removeEntry(kPosterPart);
    fPackage.markChanged(part);
    fChanged = true;
    return true;
}

void Presentation::setSelectedSlide(int index)
{
    if (index < 1 || index > slideCount())
        throw std::out_of_range("no slide " + std::to_string(index));
    fSelected = index;
}

void Presentation::setShowPosition(int index)
{
    // Unlike the selected slide, this position may be 0. Neither setter touches fChanged, so they
    // give save nothing to write.
    if (index < 0 || index > slideCount())
        throw std::out_of_range("no slide " + std::to_string(index));
    fShowPosition = index;
}

} // namespace platform::office
