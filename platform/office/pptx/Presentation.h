#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/office/docx/DocxPackage.h"

namespace platform::office {

// Shape types, numbered as add-ins know them.
enum class SlideShapeType : int {
    AutoShape = 1,
    Chart = 3,
    Group = 6,
    EmbeddedObject = 7,
    Line = 9,
    Picture = 13,
    Placeholder = 14,
    Media = 16,
    TextBox = 17,
    Table = 19,
};

// The speaker a linked recording shows on its slide (32 x 32 pixels, transparent around it).
QImage speakerPicture();

// Positions and sizes on a slide are kept in EMU: 12,700 to a point.
inline constexpr std::int64_t kEmuPerPoint = 12700;

// One shape standing on a slide's shape tree, as read at the moment of asking.
struct SlideShape {
    int id = 0; // the shape's id, unique on its slide
    SlideShapeType type = SlideShapeType::AutoShape;
    QString name;
    std::int64_t left = 0, top = 0, width = 0, height = 0; // EMU
    // The file a media shape links, as the link names it: a path relative to the presentation's
    // folder, or an absolute path (a file URL is read as its path). Empty for anything else.
    QString link;
};

// A presentation (.pptx) over its package: its slides in show order, their titles and shapes, and
// linked recordings added to or deleted from a slide. Only the slides and relationships that change
// are written again; every other entry of the user's file is copied as it was. Slides are numbered
// from 1 in show order; a slide's SlideID stays with it when other slides move.
//
// It also holds what the presentation's window shows: the selected slide, the active pane and the
// slide show's position, as the office program's window sets them.
class Presentation {
public:
    // How a file is opened: as itself, or as the start of a new presentation (as from a template),
    // which has no file of its own until it is saved under a name.
    enum class Opening { File, AsNew };

    // Throws DocxError when the file is no presentation or its slide list cannot be read. A new
    // presentation's full name is "Presentation1", a name without a folder.
    explicit Presentation(const QString& path, Opening opening = Opening::File);

    const QString& fullName() const { return fPath; }
    // No change since it was opened or last saved.
    bool saved() const { return !fChanged; }
    // Writes the file through a temporary file and a rename when it was changed; throws DocxError,
    // leaving the file as it was. A new presentation cannot be saved without a name: DocxError.
    void save();
    // Writes the presentation to path, changed or not, which is its file from now on.
    void saveAs(const QString& path);
    // Another program wrote or removed the file since it was read or last written here (never for
    // a new presentation, which has none).
    bool changedOnDisk() const { return !fNew && fPackage.changedOnDisk(); }

    int slideCount() const { return int(fSlides.size()); }
    // The slides' size in EMU (a 4:3 page of 10 by 7.5 inches when the presentation names none).
    std::int64_t slideWidth() const;
    std::int64_t slideHeight() const;
    // Throws std::out_of_range for an index outside 1..slideCount.
    int slideId(int index) const;
    // The slide's number in show order; 0 when no slide has that id.
    int slideIndex(int slideId) const;
    bool hasTitle(int index) const;
    // The title placeholder's text, paragraphs separated by CR; empty without a title.
    QString title(int index) const;
    std::vector<SlideShape> shapes(int index) const;
    // The title placeholder's shape id; 0 without a title.
    int titleShape(int index) const;
    // The text of a shape's text body, as title gives it; empty for a shape without text.
    QString shapeText(int index, int shapeId) const;

    // Links the audio file on the slide as a media shape with the speaker picture at the given
    // place (EMU; a negative offset puts it beside the slide). The link holds the file's path
    // relative to the presentation's folder when it lies in or below it, else its absolute path.
    // Returns the new shape's id.
    int addMediaObject(int index, const QString& file, std::int64_t left, std::int64_t top,
        std::int64_t width, std::int64_t height);
    // Moves a shape; false when the slide has no shape of that id (or it has no place of its own).
    bool moveShape(int index, int shapeId, std::int64_t left, std::int64_t top);
    // Removes a shape, and for a media shape its relationships; false when there is no such shape.
    bool deleteShape(int index, int shapeId);

    // Slides added and dressed, as a summary slide written by an add-in needs them. Colours are
    // plain RGB; what the slide shows through its master or layout without a value of its own
    // reads as nullopt.

    // Inserts an empty slide at index (1..slideCount()+1) on the presentation's title-and-content
    // layout, with that layout's title and body placeholders in that order; the slides from index
    // on move up one, the selected slide stays selected. Its SlideID is one past the highest in use
    // (the lowest free one once that would pass the format's 2147483647).
    // Returns the new slide's id. Throws std::out_of_range for an index outside, DocxError when the
    // presentation has no title-and-content layout (it is left as it was).
    int addSlide(int index);
    // Whether the slide shows its master's background, having none of its own.
    bool followsMasterBackground(int index) const;
    // false gives the slide a background of its own, starting as the master's (white when the
    // master's is not a plain fill); true drops the slide's own.
    void setFollowMasterBackground(int index, bool follow);
    std::optional<QRgb> backgroundColor(int index) const;
    // Fills the slide's own background with a plain colour; false when the slide follows the
    // master's background (the master is never changed through a slide).
    bool setBackgroundColor(int index, QRgb color);

    // A shape's fill. The fore colour is a plain fill's colour (a pattern's foreground); the back
    // colour only a pattern's background: a plain fill has none, and setting it then changes
    // nothing. Setting the fore colour of a shape without a pattern makes its fill that plain
    // colour. Each setter is false when the slide has no such shape.
    enum class FillColor { Fore, Back };
    std::optional<QRgb> fillColor(int index, int shapeId, FillColor which) const;
    bool setFillColor(int index, int shapeId, FillColor which, QRgb color);
    // Turns the fill into a plain fill of its fore colour (white when it has none of its own).
    bool setSolidFill(int index, int shapeId);

    // A shape's text, by paragraphs counted from 1; a shape without a text body has none.
    int paragraphCount(int index, int shapeId) const;
    // Appends text at the end of the paragraph (0: at the end of the text); CR LF, CR or LF starts
    // a new paragraph with the paragraph's properties. The new characters take the formatting of
    // those before them (of the paragraph's end when it is empty). A shape that can hold text but
    // has none gets a text body. False when there is no such shape or paragraph, or it holds no text.
    bool insertText(int index, int shapeId, int paragraph, const QString& text);
    // Character and paragraph formatting; unset members are left as they are.
    struct TextFormat {
        std::optional<double> size {}; // points
        std::optional<QString> fontName {};
        std::optional<QRgb> color {};
        std::optional<bool> bullet {};
        std::optional<int> indentLevel {}; // 1..9
    };
    // Applies format to the paragraphs first..last: their characters, their paragraph ends (so text
    // added there later carries it) and their paragraph properties. False when the range is not one
    // of the shape's paragraphs.
    bool formatText(int index, int shapeId, int first, int last, const TextFormat& format);
    // The formatting set on the paragraph itself: its first run's characters (its end's when it has
    // no run), its bullet and level.
    TextFormat textFormat(int index, int shapeId, int paragraph) const;
    // A level (1..9) of the text's ruler: where the first line and the other lines of a paragraph
    // of that level start, in EMU from the text's left edge.
    struct RulerLevel {
        std::int64_t firstMargin = 0;
        std::int64_t leftMargin = 0;
    };
    std::optional<RulerLevel> rulerLevel(int index, int shapeId, int level) const;
    bool setRulerLevel(int index, int shapeId, int level, const RulerLevel& margins);

    // The window's state. The selected slide is 0 only for a presentation without slides; the
    // show position is 0 while no slide show runs.
    int selectedSlide() const { return fSelected; }
    void setSelectedSlide(int index);
    int showPosition() const { return fShowPosition; }
    void setShowPosition(int index);

private:
    struct Slide {
        int id;
        std::string part; // entry name, "ppt/slides/slide1.xml"
    };
    pugi::xml_document& slidePart(int index) const;
    pugi::xml_document& relationshipsOf(const std::string& part, bool create) const;
    pugi::xml_node shapeNode(int index, int shapeId) const;
    void removeRelationship(const std::string& part, const std::string& id);
    std::string posterPart();
    pugi::xml_node textBodyOf(int index, int shapeId, bool create);
    pugi::xml_node paragraphOf(int index, int shapeId, int paragraph) const;
    std::string titleAndContentLayout();
    int newSlideId() const;
    void addContentType(const std::string& part, const char* type);
    void slideChanged(int index);

    QString fPath;
    mutable DocxPackage fPackage;
    std::vector<Slide> fSlides;
    bool fChanged = false;
    bool fNew = false;
    int fSelected = 0;
    int fShowPosition = 0;
};

} // namespace platform::office
