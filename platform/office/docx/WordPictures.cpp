/*
 * Puts a PNG file into a story as an inline picture at its natural size. addPicture checks the
 * protection and the file before it changes the package, then stores the bytes as a new media
 * entry, relates the story's part to that entry, and inserts a run whose drawing names the
 * relationship id. The id returned by addRelationship is what ties the XML to the bytes, so the
 * relationship has to be made before the drawing.
 */
#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordParts.h"
#include "platform/office/docx/WordXml.h"

#include <QFile>
#include <algorithm>

namespace platform::office {

using namespace wordxml;

void WordDocument::addPicture(StoryId id, int position, const QString& file)
{
    refuseIfProtected(id.type);
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly))
        throw DocxError(
            file.toStdString() + ": cannot be read (" + picture.errorString().toStdString() + ")");
    const QByteArray bytes = picture.readAll();
    // The size is the PNG header's; other pictures are not taken.
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        throw DocxError(file.toStdString() + ": not a PNG picture");
    // Each byte passes through quint8 first, as a signed char above 0x7F would fill the upper bits
    // with ones. The bytes 00 00 01 2C give 300.
    auto bigEndian = [&](int at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
            | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    // A width of 100 pixels becomes 952500. The 64-bit type matters, since the product passes 32
    // bits from about 451,000 pixels on.
    const qint64 emuPerPixel = 9525; // at 96 pixels an inch
    const std::string cx = std::to_string(bigEndian(16) * emuPerPixel);
    const std::string cy = std::to_string(bigEndian(20) * emuPerPixel);

    Story edited = story(id);
    position = std::clamp(position, 0, edited.length() - 1);
    const std::string partName = id.type == StoryType::Main ? fPackage.mainPartName() : storyPartName(id);
    const std::string folder = folderOf(partName);
    std::string media;
    // Takes the first free name: with image1.png and image2.png present, media becomes
    // "media/image3.png". The entry is stored under the part's folder, while the relationship
    // keeps the shorter form, because targets are relative to that folder.
    for (int n = 1; media.empty() || fPackage.hasEntry(folder + media); ++n)
        media = "media/image" + std::to_string(n) + ".png";
    fPackage.putEntry(folder + media, bytes);
    const std::string relsName = relsNameOf(partName);
    pugi::xml_document* rels = fPackage.xmlPart(relsName);
    // A part that has had no relationships yet gets its relationship part here, with the root
    // addRelationship appends to.
    if (!rels) {
        rels = &fPackage.newXmlPart(relsName);
        rels->append_child("Relationships").append_attribute("xmlns") = kRelationshipsNamespace;
    }
    const std::string rid = addRelationship(*rels, kImageType, media);
    fPackage.markChanged(relsName);
    // Every part in the package needs a content type; one default for the extension covers all PNG
    // entries.
    declareDefaultType(fPackage, "png", "image/png");

    // Ends one above the highest wp:docPr id in the main part and the story's own part: ids 4 and
    // 9 give 10. For the main story both entries are the same part, and reading it twice changes
    // nothing.
    int shapeId = 1;
    for (pugi::xml_document* part : { &fPackage.mainPart(), fPackage.xmlPart(partName) })
        if (part)
            for (const pugi::xpath_node shape : part->select_nodes("//wp:docPr"))
                shapeId = std::max(shapeId, shape.node().attribute("id").as_int() + 1);

    const Point point = toPoint(pointBefore(edited, position, true));
    pugi::xml_node inline_ = point.insert("w:r").append_child("w:drawing").append_child("wp:inline");
    // The drawing declares its own prefixes (wp, a, pic, r) where they are first used, so it does
    // not depend on the part's root having them.
    inline_.append_attribute("xmlns:wp")
        = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
    for (const char* distance : { "distT", "distB", "distL", "distR" })
        inline_.append_attribute(distance) = "0";
    pugi::xml_node extent = inline_.append_child("wp:extent");
    extent.append_attribute("cx") = cx.c_str();
    extent.append_attribute("cy") = cy.c_str();
    pugi::xml_node properties = inline_.append_child("wp:docPr");
    properties.append_attribute("id") = shapeId;
    properties.append_attribute("name") = ("Picture " + std::to_string(shapeId)).c_str();
    pugi::xml_node graphic = inline_.append_child("a:graphic");
    graphic.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    pugi::xml_node data = graphic.append_child("a:graphicData");
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node pic = data.append_child("pic:pic");
    pic.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node names = pic.append_child("pic:nvPicPr");
    pugi::xml_node name = names.append_child("pic:cNvPr");
    name.append_attribute("id") = shapeId;
    name.append_attribute("name") = media.c_str();
    names.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    pugi::xml_node blip = fill.append_child("a:blip");
    blip.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Being a prefixed attribute, this also counts as a use when dropUnnamedRelationships looks
    // for the id.
    blip.append_attribute("r:embed") = rid.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node shape = pic.append_child("pic:spPr");
    pugi::xml_node transform = shape.append_child("a:xfrm");
    pugi::xml_node offset = transform.append_child("a:off");
    offset.append_attribute("x") = "0";
    offset.append_attribute("y") = "0";
    pugi::xml_node size = transform.append_child("a:ext");
    // The same measures as wp:extent, so the picture fills the room laid out for it without
    // scaling.
    size.append_attribute("cx") = cx.c_str();
    size.append_attribute("cy") = cy.c_str();
    pugi::xml_node geometry = shape.append_child("a:prstGeom");
    geometry.append_attribute("prst") = "rect";
    geometry.append_child("a:avLst");
    fPackage.markChanged(partName);
    textChanged();
    if (id.type == StoryType::Main)
        index();
}

} // namespace platform::office
