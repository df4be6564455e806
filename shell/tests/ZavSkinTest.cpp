/*
 * Writes small skin archives into scratch folders and checks what ZavSkin makes of them: its
 * colours, texts, pictures and button margins, and the HTML fragment for the skin gallery. An
 * archive starts as a SkinEntries, a set of named entries that a test changes or removes before
 * writing it to a zip; loadFromZip or buildHtmlSummary then reads that file. Tables of cases drive
 * the larger tests, and SCOPED_TRACE names the failing row. One test shares a single skin between
 * its rows on purpose, since there a failed load must leave the earlier state standing.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPalette>
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/SharedCodeVariant.h"
#include "common/ZipReader.h"
#include "shell/ZavSkin.h"
#include "testing/SkinFixtures.h"
#include "testing/TestEnvironment.h"
#include "testing/ZipBuilder.h"

using namespace tellora;
using namespace skin_fixtures;

namespace {

// The hint goes to makeScratchDir; the path comes back as a QString because the tests build file
// names by appending to it.
QString scratch(const char* hint)
{
    return QString::fromStdString(testing_support::TestEnvironment::makeScratchDir(hint).string());
}

// Loads a skin from an archive of these entries.
std::unique_ptr<ZavSkin> loadSkin(const SkinEntries& entries, const QString& dir)
{
    // The name is fixed, so a second call with the same dir writes to the same path. The tests
    // that loop over a table rely on write replacing the archive of the row before.
    const QString path = dir + "/{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}.zip";
    entries.write(path);
    auto skin = std::make_unique<ZavSkin>(QUuid(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")));
    // The reader is a temporary that ends with this statement, so whatever the tests ask of the
    // returned skin must have been taken over during the load.
    skin->loadFromZip(ZipReader(path));
    return skin;
}

// Spoils an archive by adding a line to its properties.
std::function<void(SkinEntries&)> withProperty(const QByteArray& line)
{
    // The lambda holds its own copy of line, because it runs long after this function has
    // returned. The line goes to the end of the properties, and since the first of two lines with
    // one name wins, it takes effect only for a name not set before.
    return [line](SkinEntries& e) { e.set("skin.properties", e.entries["skin.properties"] + "\n" + line); };
}

// TColor: red in the lowest byte.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;

} // namespace

// Each row gives a properties text and the eight colours expected from it, so a row also pins down
// the colours it does not set. With only the display background at 00FF00, for example, the tray
// background and both module titles are expected to be green too, while the texts stay black.
TEST(ZavSkin, ColoursFollowThePropertiesAndTheirFallbacks)
{
    struct Case {
        const char* properties;
        TColor displayBackground, displayForeground, trayBackground, trayForeground, iconForeground,
            moduleTitle, whiteForeground, trayModuleTitle;
    };
    // The property texts put red first and the expected numbers put it last. In the row with
    // module colour FFFF00 and display text 00FFFF, the module title is therefore 0x00FFFF and the
    // display text 0xFFFF00.
    const Case cases[] = {
        // Nothing set: white display with black text; the brighter (background) titles modules.
        { "", kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite },
        // Hex texts: with or without "#", padded with leading zeros; red digits come first.
        { "color.display.background=00FF00", kGreen, kBlack, kGreen, kBlack, kBlack, kGreen, kBlack, kGreen },
        { "color.display.background=#00FF00", kGreen, kBlack, kGreen, kBlack, kBlack, kGreen, kBlack,
            kGreen },
        { "color.display.background=FF00", kGreen, kBlack, kGreen, kBlack, kBlack, kGreen, kBlack, kGreen },
        { "color.display.background=0000FF", kBlue, kBlack, kBlue, kBlack, kBlack, kBlue, kBlack, kBlue },
        // White on black without a module colour: white module titles; a bright tray text puts
        // black on white.
        { "color.display.foreground=FFFFFF\ncolor.display.background=000000", kBlack, kWhite, kBlack, kWhite,
            kWhite, kWhite, kBlack, kWhite },
        // Present but empty: module titles white, text on white black.
        { "color.display.foreground=FF0000\ncolor.module.foreground=\ncolor.white.foreground=", kWhite, kRed,
            kWhite, kRed, kRed, kWhite, kBlack, kWhite },
        // A dark tray text is the text on white.
        { "color.tray.foreground=0000FF\ncolor.tray.background=FF0000\ncolor.icon.foreground=00FF00", kWhite,
            kBlack, kRed, kBlue, kGreen, kWhite, kBlue, kWhite },
        // Tray module title: the display text when at least as bright as the module colour
        // (brightness 76 both)...
        { "color.module.foreground=FF0000\ncolor.display.foreground=008100\ncolor.display.background=000000",
            kBlack, 0x008100, kBlack, 0x008100, 0x008100, kRed, 0x008100, 0x008100 },
        // ... and the display background when strictly brighter than both.
        { "color.module.foreground=FFFF00\ncolor.display.foreground=00FFFF\ncolor.display.background=FFFFFF",
            kWhite, 0xFFFF00, kWhite, 0xFFFF00, 0xFFFF00, 0x00FFFF, kBlack, kWhite },
        // A darker display text leaves the module colour.
        { "color.module.foreground=FFFF00\ncolor.display.foreground=000080\ncolor.display.background=000000",
            kBlack, 0x800000, kBlack, 0x800000, 0x800000, 0x00FFFF, 0x800000, 0x00FFFF },
        // Names ignore case; the first of two lines wins; an invalid text is black.
        { "COLOR.Display.Background=0000FF\ncolor.display.background=00FF00\ncolor.display.foreground=zz",
            kBlue, kBlack, kBlue, kBlack, kBlack, kBlue, kBlack, kBlue },
    };
    const QString dir = scratch("skins");
    // A fresh skin is loaded for each row, so no colour can carry over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        const auto skin = loadSkin(SkinEntries(c.properties), dir);
        EXPECT_EQ(skin->DisplayBackground(), c.displayBackground);
        EXPECT_EQ(skin->DisplayForeground(), c.displayForeground);
        EXPECT_EQ(skin->TrayBackground(), c.trayBackground);
        EXPECT_EQ(skin->TrayForeground(), c.trayForeground);
        EXPECT_EQ(skin->IconForeground(), c.iconForeground);
        EXPECT_EQ(skin->ModuleTitleColor(), c.moduleTitle);
        EXPECT_EQ(skin->WhiteForeground(), c.whiteForeground);
        EXPECT_EQ(skin->TrayModuleTitleColor(), c.trayModuleTitle);
    }
}

// Pins down the state between construction and the first load, which callers can already query:
// system colours, empty texts, version 1 and no preview file.
TEST(ZavSkin, BeforeLoadingItHasTheSystemColoursAndNoProperties)
{
    ZavSkin skin(ZavSkin::defaultSkinId());
    // A value with FF in its top byte names a system colour instead of holding red, green and
    // blue.
    EXPECT_EQ(skin.DisplayBackground(), 0xFF00000Fu); // button face
    EXPECT_EQ(skin.TrayBackground(), 0xFF00000Fu);
    for (TColor c :
        { skin.DisplayForeground(), skin.TrayForeground(), skin.IconForeground(), skin.ModuleTitleColor() })
        EXPECT_EQ(c, 0xFF000008u); // window text
    // Converting such a value has to look it up in the application's palette, so this line
    // compares with the palette and not with a fixed colour.
    EXPECT_EQ(colorToQColor(skin.DisplayForeground()), QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(skin.getProperty("title"), "");
    EXPECT_EQ(skin.getTitle(), "");
    EXPECT_EQ(skin.getMajorVersion(), 1);
    EXPECT_FALSE(skin.isShort());
    EXPECT_EQ(skin.getPreviewFile(), nullptr);
    // The call has to throw: a normal return reaches ADD_FAILURE, and an exception of another type
    // escapes the handler and fails the test as well. The message is compared letter for letter.
    try {
        ZavSkin::loadFromForm(ZavSkin::defaultSkinId(), nullptr);
        ADD_FAILURE() << "loadFromForm returned";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "ZavSkin.loadFromForm not availabe in this branch of the software");
    }
}

// Inside the office add-in a skin starts black until an archive gives it colours.
TEST(ZavSkin, InTheAddInItStartsBlack)
{
    // The variant is shared state outside the skin. It is set back straight after the
    // construction, before the checks, so that later tests run as the main program; the black
    // colours must therefore have been settled in the constructor.
    setSharedCodeVariant(SharedCodeVariant::AddIn);
    const ZavSkin skin(ZavSkin::defaultSkinId());
    setSharedCodeVariant(SharedCodeVariant::MainProgram);
    for (TColor c : { skin.DisplayBackground(), skin.TrayBackground(), skin.DisplayForeground(),
             skin.TrayForeground(), skin.IconForeground(), skin.ModuleTitleColor(), skin.WhiteForeground(),
             skin.TrayModuleTitleColor() })
        EXPECT_EQ(c, 0u);
}

// Covers the parts of a skin that depend on optional entries or on how a property value is read.
// The main version is the number before the first dot, so 2.5.1 gives 2, and an absent, empty or
// non-numeric version gives 1.
TEST(ZavSkin, PropertiesVersionShortImageAndHeadphones)
{
    // The sizes 12x5 and 9x7 differ from the 8x8 expected of the ordinary pictures, so a size
    // alone tells which picture the skin handed out.
    const QByteArray longTop = encode(flat(Qt::darkGreen, 12, 5), "JPEG");
    const QByteArray headPhones = encode(flat(Qt::darkRed, 9, 7), "PNG");
    struct Case {
        QByteArray properties;
        bool withLongTop;
        bool withHeadPhones;
        int majorVersion;
        bool isShort;
    };
    // The short image flag ignores case but not blanks: TRUE switches it on, while a value with a
    // leading blank does not. Rows with the picture present and the flag off show that the picture
    // alone changes nothing.
    const Case cases[] = {
        { "version=2.5.1", false, false, 2, false },
        { "version=v3", false, true, 1, false },
        { "version=", false, false, 1, false },
        { "title=x", false, false, 1, false },
        { "version=7\nis_short_image=TRUE", true, false, 7, true },
        { "is_short_image=true", true, true, 1, true },
        // Not "true": the entry is not even read.
        { "is_short_image=yes", true, false, 1, false },
        { "is_short_image= true", true, false, 1, false },
    };
    const QString dir = scratch("skins");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties.toStdString());
        SkinEntries entries(c.properties);
        if (c.withLongTop)
            entries.set("imgLongTop.jpg", longTop);
        if (c.withHeadPhones)
            entries.set("imgHeadPhones.png", headPhones);
        const auto skin = loadSkin(entries, dir);
        EXPECT_EQ(skin->getMajorVersion(), c.majorVersion);
        EXPECT_EQ(skin->isShort(), c.isShort);
        EXPECT_EQ(skin->imgLongTop().size(), c.isShort ? QSize(12, 5) : QSize(0, 0));
        // pic starts as a real picture. An archive without headphones must turn it into an empty
        // one, which an untouched argument would not show.
        QImage pic = flat(Qt::blue);
        skin->applyHeadPhones(pic);
        EXPECT_EQ(pic.size(), c.withHeadPhones ? QSize(9, 7) : QSize(0, 0));
        EXPECT_EQ(skin->imgLongMedium().size(), QSize(8, 8));
        EXPECT_EQ(skin->imgBtnClose().size(), QSize(8, 8));
        EXPECT_TRUE(skin->ButtonBuilder().hasPieces());
    }
}

// Checks how the raw bytes of the properties become texts, with a byte order mark in front and all
// three line endings, CR LF, a lone CR and a lone LF, in one file.
TEST(ZavSkin, TitleAndAuthorAreStrictUtf8AndOtherValuesStandAsWritten)
{
    const QString dir = scratch("skins");
    // The first literal is split before the "e" because a hex escape swallows every hex digit that
    // follows it; unsplit, \x9F and the e would be read as one number.
    const auto skin = loadSkin(SkinEntries("\xEF\xBB\xBFtitle= Gr\xC3\xBC\xC3\x9F"
                                           "e \r\nauthor=\xFF\xFEme\r\n"
                                           "Name With Blank = kept \rbuttonskin.leftmargin=abc\n"),
        dir);
    // The byte order mark is not part of the first name, or "title" would not be found. The blanks
    // around the value are kept, and the line ending is not.
    EXPECT_EQ(skin->getTitle(), QString::fromUtf8(" Grüße "));
    EXPECT_EQ(skin->Title(), skin->getTitle());
    EXPECT_EQ(skin->getAuthor(), "") << "not UTF-8";
    // A name runs up to the equals sign, its trailing blank included, and is compared without
    // regard to case. The same name without the blank is therefore another property, and an
    // unknown one reads as empty.
    EXPECT_EQ(skin->getProperty("name with blank "), " kept ");
    EXPECT_EQ(skin->getProperty("Name With Blank"), "");
    EXPECT_EQ(skin->getProperty("missing"), "");
    // A left margin that is no number leaves the glyph builder its own default.
    EXPECT_EQ(skin->ButtonBuilder().leftMargin(), (30 - 1) / 2);
    // A margin that is a number replaces the default: 4 here, where the text "abc" above left (30
    // - 1) / 2 = 14.
    const auto withMargin = loadSkin(SkinEntries("buttonskin.leftmargin=4"), dir);
    EXPECT_EQ(withMargin->ButtonBuilder().leftMargin(), 4);
}

TEST(ZavSkin, AButtonMarginIsCheckedAgainstThePictureItCuts)
{
    // The skin's button picture is 60 pixels wide, 30 a half.
    const QString dir = scratch("margins");
    struct Case {
        const char* margin;
        int leftMargin; // -1: refused
    };
    // The limits are tested from both sides: 29 is the widest margin that fits a half of 30 pixels
    // and 30 is the first refused. The most negative integer is not refused but gives the default
    // of 14.
    const Case cases[] = {
        { "29", 29 },
        { "1", 1 },
        { "-2147483648", 14 },
        { "30", -1 },
        { "2147483647", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        const SkinEntries entries("title=Margins\nbuttonskin.leftmargin=" + QByteArray(c.margin));
        if (c.leftMargin >= 0) {
            const auto skin = loadSkin(entries, dir);
            EXPECT_EQ(skin->ButtonBuilder().leftMargin(), c.leftMargin);
            // One column of the half lies between the two caps, so left + 1 + right is 30. A
            // margin of 29 leaves a right cap of 0 pixels, 1 leaves 28, and the default 14 leaves
            // 15.
            EXPECT_EQ(skin->ButtonBuilder().rightUp().width(), 30 - c.leftMargin - 1);
            continue;
        }
        try {
            loadSkin(entries, dir);
            ADD_FAILURE() << "the skin was loaded";
        } catch (const Exception& e) {
            // The refusal must quote the margin as the skin gave it, for example "left margin of
            // 30 pixels", so an error raised for some other reason does not pass.
            EXPECT_TRUE(e.message().contains(QStringLiteral("left margin of %1 pixels").arg(c.margin)))
                << e.what();
        }
    }
}

// Loads one broken archive after another into the same skin and checks after each that nothing of
// it was taken over. A load that assigned values while still reading would show up as the title
// "After" or a green background.
TEST(ZavSkin, ABadArchiveFailsTheLoadAndTheSkinKeepsWhatItHad)
{
    const QString dir = scratch("skins");
    // spoil changes the entries before the archive is written. patchEntry names an entry whose
    // declared size is falsified afterwards in the finished file, which the entries themselves
    // cannot express; empty means no patch.
    struct Case {
        const char* what;
        std::function<void(SkinEntries&)> spoil;
        QString patchEntry; // declares a smaller size for this entry after writing
    };
    // The rows fail at different stages: an entry not found, a picture that does not decode, a
    // limit exceeded, a margin that does not fit. The picture of 2049 by 2048 has 4,196,352
    // pixels, one column of 2048 more than 2048 by 2048.
    const Case cases[] = {
        { "missing first picture", [](SkinEntries& e) { e.remove("imgShort.jpg"); }, {} },
        { "missing last picture", [](SkinEntries& e) { e.remove("btnClose.jpg"); }, {} },
        { "entry name in another case",
            [](SkinEntries& e) { e.set("BTNSTOP.JPG", e.entries["btnStop.jpg"]).remove("btnStop.jpg"); },
            {} },
        { "missing properties", [](SkinEntries& e) { e.remove("skin.properties"); }, {} },
        { "missing button picture", [](SkinEntries& e) { e.remove("SkinnedButton.png"); }, {} },
        { "short image without its picture",
            [](SkinEntries& e) { e.set("skin.properties", "is_short_image=True"); }, {} },
        { "JPEG that is no JPEG", [](SkinEntries& e) { e.set("btnPlay.jpg", "not a picture at all"); }, {} },
        { "JPEG cut short", [](SkinEntries& e) { e.set("btnPlay.jpg", e.entries["btnPlay.jpg"].left(40)); },
            {} },
        { "PNG sent as JPEG", [](SkinEntries& e) { e.set("btnPlay.jpg", encode(flat(Qt::red), "PNG")); },
            {} },
        { "PNG that is no PNG", [](SkinEntries& e) { e.set("imgLongMedium.png", "\x89PNG\r\n\x1A\nbroken"); },
            {} },
        { "picture beyond the pixel limit",
            [](SkinEntries& e) { e.set("imgShort.jpg", jpegClaiming(30000, 30000)); }, {} },
        { "picture one column past the pixel limit",
            [](SkinEntries& e) { e.set("btnStop.jpg", jpegClaiming(2049, 2048)); }, {} },
        { "oversized entry",
            [](SkinEntries& e) { e.set("imgLongLower.jpg", QByteArray(17 * 1024 * 1024, 'x')); }, {} },
        { "entry inflating past its stored size", [](SkinEntries&) {}, "skin.properties" },
        // The button picture is 60 pixels wide: each half holds at most a 29-pixel left cap.
        { "button margin of the largest integer", withProperty("buttonskin.leftmargin=2147483647"), {} },
        { "button margin as wide as half the picture", withProperty("buttonskin.leftmargin=30"), {} },
        { "button picture one pixel wide",
            [](SkinEntries& e) { e.set("SkinnedButton.png", encode(flat(Qt::red, 1, 24), "PNG")); }, {} },
    };
    // The skin lives outside the loop and is loaded once with good data; each row then tries to
    // replace that same state.
    ZavSkin skin(QUuid::createUuid());
    {
        const QString good = dir + "/good.zip";
        SkinEntries("title=Before\ncolor.display.background=0000FF").write(good);
        skin.loadFromZip(ZipReader(good));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The title and colour differ from the good archive's, so a leak is visible. The 2000
        // bytes of "#" make the properties far longer than the 100 bytes declared for them in the
        // patched row, so inflating them really overruns the declared size.
        SkinEntries entries("title=After\ncolor.display.background=00FF00\n" + QByteArray(2000, '#'));
        c.spoil(entries);
        const QString path = dir + "/" + c.what + ".zip";
        entries.write(path);
        if (!c.patchEntry.isEmpty())
            testing_support::ZipBuilder::patchDeclaredSize(path, c.patchEntry, 100);
        // The reader is built inside the checked statement, so an Exception counts whether it
        // comes from opening the archive or from loading the skin.
        EXPECT_THROW(skin.loadFromZip(ZipReader(path)), Exception);
        EXPECT_EQ(skin.getTitle(), "Before");
        EXPECT_EQ(skin.DisplayBackground(), kBlue);
        EXPECT_EQ(skin.imgShort().size(), QSize(8, 8));
    }
}

// Compares the whole gallery fragment for one skin with the expected text. The title holds markup,
// quotes and an ampersand to prove the escaping, and the icon folder has blanks to prove the
// encoding of the address.
TEST(ZavSkin, GalleryFragment)
{
    const QString base = scratch("skins");
    const QString skinsDir = base + "/skins";
    const QString iconDir = base + "/icon cache/with blanks";
    QDir().mkpath(skinsDir);
    QDir().mkpath(iconDir);
    const QString id = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    SkinEntries("title=Ocean <script>alert('x')</script> & \"waves\"\nauthor=Ann & Bob")
        .write(skinsDir + "/" + id + ".zip");

    const QString html = ZavSkin::buildHtmlSummary(
        FileInfo::create(skinsDir + "/" + id + ".zip"), DirectoryInfo::create(iconDir));
    const QString iconUrl = QUrl::fromLocalFile(iconDir).toString(QUrl::FullyEncoded) + "/" + id + ".png";
    // Guards the expectation itself: blanks must be encoded while the braces of the identifier
    // stay as they are, because the file name is appended after the encoding.
    ASSERT_TRUE(iconUrl.contains("icon%20cache/with%20blanks/{0A1B")) << iconUrl.toStdString();
    // The lines are joined by CR LF with none after the last. In the title the angle brackets,
    // ampersand and double quotes are escaped, and the single quotes stay.
    const QString expected = QStringList {
        "<div class=\"domino\" onclick=\"parent.location='https://www.tellora.example/showskin.php?skinid=" + id
            + "&view=client'\">",
        "<div class=\"skinthumb\"><img src=\"" + iconUrl + "\" alt=\"Skin icon\" title=\"\" /></div>",
        "<div class=\"info\">",
        "<p>Ocean &lt;script&gt;alert('x')&lt;/script&gt; &amp; &quot;waves&quot;</p><p>Ann &amp; Bob</p></div>",
        "<div class=\"deletebutton\" onclick=\"deleteSkin('" + id + "')\"></div>",
        "<div class=\"selectbutton\" onclick=\"selectSkin('" + id + "')\"></div>",
        "</div>",
    }.join("\r\n");
    EXPECT_EQ(html, expected);

    // The icon is the archive's preview, written once under the identifier's name.
    const QString icon = iconDir + "/" + id + ".png";
    QImageReader reader(icon, "PNG");
    EXPECT_EQ(reader.read().size(), QSize(48, 32));
    // Hidden files are listed too, so a temporary file left beside the icon would fail the check.
    EXPECT_EQ(QDir(iconDir).entryList(QDir::Files | QDir::Hidden), QStringList { id + ".png" });
    {
        // The icon is overwritten with text that is no picture, and the inner block closes the
        // file before the next call. If the second summary wrote the icon again, the text would be
        // gone.
        QFile f(icon);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kept");
    }
    EXPECT_EQ(ZavSkin::buildHtmlSummary(
                  FileInfo::create(skinsDir + "/" + id + ".zip"), DirectoryInfo::create(iconDir)),
        expected);
    QFile f(icon);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept");
}

// The default skin gets a button to select it but none to delete it. For an unusable file or icon
// folder the summary is an empty string, not an exception.
TEST(ZavSkin, GalleryFragmentOfTheDefaultSkinAndOfBadArchives)
{
    const QString base = scratch("skins");
    const QString iconDir = base + "/icons";
    QDir().mkpath(iconDir);
    // The identifier is written out instead of taken from defaultSkinId, so a changed default
    // would be noticed here.
    const QString defaultId = "{EEC857E8-DCD4-4170-9910-BA5AD0204F8E}";
    SkinEntries().write(base + "/" + defaultId + ".zip");
    const QString html = ZavSkin::buildHtmlSummary(
        FileInfo::create(base + "/" + defaultId + ".zip"), DirectoryInfo::create(iconDir));
    EXPECT_TRUE(html.contains("selectSkin('" + defaultId + "')")) << html.toStdString();
    EXPECT_FALSE(html.contains("deletebutton"));

    struct Case {
        const char* what;
        QString fileName;
        std::function<void(SkinEntries&)> spoil;
    };
    // The second name has the shape of a GUID but ends in G, which is no hex digit. The other bad
    // archives have proper names, so it is their contents that must be refused.
    const Case cases[] = {
        { "name that is no GUID", "my skin.zip", [](SkinEntries&) {} },
        { "name that is almost a GUID", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}.zip", [](SkinEntries&) {} },
        { "no properties", "{11111111-2222-3333-4444-555555555555}.zip",
            [](SkinEntries& e) { e.remove("skin.properties"); } },
        { "no preview", "{11111111-2222-3333-4444-666666666666}.zip",
            [](SkinEntries& e) { e.remove("Preview.png"); } },
        { "preview no PNG", "{11111111-2222-3333-4444-777777777777}.zip",
            [](SkinEntries& e) { e.set("Preview.png", "garbage"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinEntries entries;
        c.spoil(entries);
        entries.write(base + "/" + c.fileName);
        EXPECT_EQ(ZavSkin::buildHtmlSummary(
                      FileInfo::create(base + "/" + c.fileName), DirectoryInfo::create(iconDir)),
            "");
    }
    EXPECT_EQ(
        ZavSkin::buildHtmlSummary(FileInfo::create(base + "/missing.zip"), DirectoryInfo::create(iconDir)),
        "");
    // The archive is the one that worked above, so only the absent icon folder can be the reason
    // for the empty answer.
    EXPECT_EQ(ZavSkin::buildHtmlSummary(FileInfo::create(base + "/" + defaultId + ".zip"),
                  DirectoryInfo::create(base + "/no such folder")),
        "");
    // Only the default skin's icon was written; nothing else is left in the folder.
    EXPECT_EQ(QDir(iconDir).entryList(QDir::Files | QDir::Hidden), QStringList { defaultId + ".png" });
}
