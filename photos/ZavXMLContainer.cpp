/*
 * Holds a show document as a pugixml tree and moves it between text, file and archive. Text enters
 * through load, which parses into a fresh tree and swaps it in only when it is good, and leaves
 * through saveToUtf8, which both save and saveToFile use. In between, callers edit the tree
 * through nodes that point into it, so nodes obtained before loadFromFile must not be used after
 * it succeeds. Loading does not check the version; a reader calls checkReadableVersion for that.
 */
#include "photos/ZavXMLContainer.h"

#include "common/EConvertError.h"
#include "common/EInOutError.h"
#include "common/Translation.h"
#include "photos/ZavArchive.h"
#include "photos/ZavArchiveSaver.h"
#include "platform/files/WholeFileCommit.h"

#include <QFile>
#include <QSaveFile>
#include <sstream>

namespace tellora {

namespace {

const char* const kNewDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zav-archive/>";
// parse_default alone drops the declaration; it is kept here so that saveToUtf8 can find it as the
// first node and correct it.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;

} // namespace

ZavXMLContainer::ZavXMLContainer(const QString& xmlstr)
    : fXml(std::make_unique<pugi::xml_document>())
{
    load(xmlstr.isEmpty() ? QByteArray(kNewDocument) : xmlstr.toUtf8(), QString());
}

ZavXMLContainer::~ZavXMLContainer() = default;

// origin is the file's path, or empty for text from memory, and only chooses the message. On
// failure the new tree is discarded and fXml keeps the previous one, so nodes pointing into that
// stay valid.
void ZavXMLContainer::load(const QByteArray& utf8, const QString& origin)
{
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = doc->load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), kParseOptions, pugi::encoding_auto);
    if (!result || !doc->document_element()) {
        const QString reason
            = result ? translate("no root element") : QString::fromUtf8(result.description());
        throw Exception(origin.isEmpty()
                ? translate("The document is not valid XML: %1 (at %2)").arg(reason).arg(result.offset)
                : translate("The document %1 is not valid XML: %2 (at %3)")
                      .arg(origin, reason)
                      .arg(result.offset));
    }
    fXml = std::move(doc);
}

// Blanks around the number are accepted, so " 1 " gives 1. Only a missing attribute counts as
// version 1: one that is present but empty, or "1.5", throws.
int ZavXMLContainer::Version() const
{
    const pugi::xml_attribute attribute = fXml->document_element().attribute("version");
    if (!attribute)
        return 1;
    bool ok = false;
    const int version = QString::fromUtf8(attribute.value()).trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(
            translate("'%1' is not a valid integer value").arg(QString::fromUtf8(attribute.value())));
    return version;
}

void ZavXMLContainer::checkReadableVersion() const
{
    try {
        // Version 2 falls through to the throw below, and so does "abc" by way of the caught
        // EConvertError, so the user sees the same message for both.
        if (isSupportedVersion())
            return;
    } catch (const EConvertError&) {
        // A version that is no number was not written by any version we know.
    }
    throw Exception(
        translate("This file was created with a more recent version of Tellora. Unable to read this file. "
                  "Please upgrade to the latest version of Tellora."));
}

// Never lowers a version. Version() answers 1 when there is no attribute, so a minVersion of 1
// leaves a new document without one, while 2 would write "2".
void ZavXMLContainer::raiseVersion(int minVersion)
{
    if (Version() >= minVersion)
        return;
    pugi::xml_node root = fXml->document_element();
    pugi::xml_attribute attribute = root.attribute("version");
    if (!attribute)
        attribute = root.append_attribute("version");
    attribute.set_value(minVersion);
}

pugi::xml_node ZavXMLContainer::getSlideShow(bool readOnly)
{
    const pugi::xml_node root = fXml->document_element();
    // name() is a plain character pointer; the string_view makes this compare the text and not the
    // addresses.
    if (std::string_view(root.name()) == "slideshow")
        return root;
    return getSubType(QStringLiteral("slideshow"), 1, readOnly);
}

bool ZavXMLContainer::hasSlideShow() const
{
    const pugi::xml_node root = fXml->document_element();
    return std::string_view(root.name()) == "slideshow" || root.child("slideshow");
}

pugi::xml_node ZavXMLContainer::getFlashMovie(bool readOnly)
{
    return getSubType(QStringLiteral("flashmovie"), 1, readOnly);
}

// With readOnly a missing element gives a null node, which tests false. The root is a handle, so
// append_child changes the document itself; the version is raised only when an element is really
// added.
pugi::xml_node ZavXMLContainer::getSubType(const QString& tagName, int minVersion, bool readOnly)
{
    const QByteArray name = tagName.toUtf8();
    pugi::xml_node root = fXml->document_element();
    pugi::xml_node node = root.child(name.constData());
    if (node || readOnly)
        return node;
    node = root.append_child(name.constData());
    raiseVersion(minVersion);
    return node;
}

QByteArray ZavXMLContainer::saveToUtf8()
{
    // The declaration always names UTF-8, which is what is written.
    pugi::xml_node declaration = fXml->first_child();
    if (declaration.type() != pugi::node_declaration)
        declaration = fXml->prepend_child(pugi::node_declaration);
    // XML wants version ahead of encoding in the declaration, hence the prepend here and the
    // insertion right behind it below.
    if (!declaration.attribute("version"))
        declaration.prepend_attribute("version").set_value("1.0");
    pugi::xml_attribute encoding = declaration.attribute("encoding");
    if (!encoding)
        encoding = declaration.insert_attribute_after("encoding", declaration.attribute("version"));
    encoding.set_value("UTF-8");
    std::ostringstream out;
    // The declaration is written as a node of the tree; the flag only keeps pugixml from adding a
    // default one.
    fXml->save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void ZavXMLContainer::save(ZavArchive& archive)
{
    if (!archive.Saver())
        throw Exception(translate("The archive has nothing to write its document with"));
    archive.Saver()->saveStream(saveToUtf8(), kDocumentEntry);
}

void ZavXMLContainer::saveToFile(const IFileInfoPtr& target)
{
    const QByteArray text = saveToUtf8();
    QSaveFile file(target->FullName());
    QString reason;
    if (!platform::files::saveWhole(file, text, &reason))
        throw EInOutError(translate("Cannot write the file %1: %2").arg(target->FullName(), reason));
}

void ZavXMLContainer::loadFromFile(const IFileInfoPtr& target)
{
    QFile file(target->FullName());
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            translate("Cannot read the file %1: %2").arg(target->FullName(), file.errorString()));
    // Refused before it is read when the file says its size; a file that does not (a pipe) or
    // grows meanwhile is read no further than one byte past the bound.
    if (file.size() > ZavArchive::kMaxDocumentBytes)
        throw ZavArchive::documentTooLarge(file.size());
    // The extra byte tells a document of exactly kMaxDocumentBytes, which is accepted, from a
    // longer one, which is refused below.
    const QByteArray text = file.read(ZavArchive::kMaxDocumentBytes + 1);
    // read answers just the bytes it got, so a failure has to be asked for here, or a cut-off
    // document would go to the parser.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(
            translate("Cannot read the file %1: %2").arg(target->FullName(), file.errorString()));
    if (text.size() > ZavArchive::kMaxDocumentBytes)
        throw ZavArchive::documentTooLarge(text.size());
    load(text, target->FullName());
}

} // namespace tellora
