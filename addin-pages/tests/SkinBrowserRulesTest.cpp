/*
 * Checks, mostly from tables, how a browser navigation is classified, how sound settings and skin
 * ids are read out of query or clipboard text, and which delete commands yield a name. The tests
 * call the rule functions directly with plain strings: they open no browser and create none of the
 * folders they mention. Each table row is independent of the others, so rows can be added in any
 * order. The constants below are shared by the tests and the expected texts repeat parts of them,
 * so changing one means changing those rows too.
 */
#include <gtest/gtest.h>

#include "addin-pages/SkinBrowserRules.h"

using namespace tellora;
using namespace tellora::skin_browser_rules;

namespace {

const QUrl kSite("http://site.test:8080/");
const QUrl kSkinServer("https://skins.test/");
// The first folder is also the start of the text ".../Skins/../Evil/page.html", which must still
// be refused, so comparing the beginning of the path is not enough.
const QStringList kLocal { "/home/u/.local/share/Tellora/Skins", "/home/u/.local/share/Tellora/Sounds" };
// 38 characters with its braces, 36 without; the clipboard and delete tests cut out the bare form
// with mid(1, 36). Some results are compared with it as text, so braces and lower case matter.
const QString kGuid = "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}";

// Turns a kind into text so that a failed comparison prints a readable name.
const char* kindName(NavigationKind kind)
{
    switch (kind) {
    case NavigationKind::Load:
        return "Load";
    case NavigationKind::SelectItem:
        return "SelectItem";
    case NavigationKind::SelectSkin:
        return "SelectSkin";
    case NavigationKind::SelectSound:
        return "SelectSound";
    case NavigationKind::Command:
        return "Command";
    case NavigationKind::ShowSkin:
        return "ShowSkin";
    case NavigationKind::PlaySound:
        return "PlaySound";
    case NavigationKind::Refused:
        return "Refused";
    }
    // A new kind needs its own case above: two unlisted kinds would both become "?" and compare as
    // equal.
    return "?";
}

} // namespace

// What is refused depends on both ends of the navigation. A page of another host may go to the
// site's index.php, which loads, but the same page asking for selectcommand.php is refused. A
// select address that carries nothing usable, such as skinid=nothing, falls back to Load.
TEST(SkinBrowserRulesTest, NavigationsAreCarriedOutOnlyForOurPagesAndTheSite)
{
    const QString localPage = "file:///home/u/.local/share/Tellora/Skins/skinlist.html";
    const QString soundPage = "file:///home/u/.local/share/Tellora/Sounds/sounds.html";
    struct Case {
        QString page;
        QString target;
        NavigationKind kind;
        // Its form depends on the kind. SelectItem and ShowSkin keep the query with its encoding,
        // SelectSound is rewritten to a sound1= item, and Command and PlaySound are decoded:
        // cmd=deleteskin%26skinid=%7Bx%7D gives deleteskin&skinid={x}. Load and Refused leave it
        // empty.
        QString argument;
    };
    const Case cases[] = {
        // The seven rules, asked by our local page.
        { localPage, "http://site.test:8080/selectitem.php?sound1=rain.wav&level1=50&loop1",
            NavigationKind::SelectItem, "sound1=rain.wav&level1=50&loop1" },
        { localPage, "http://site.test:8080/selectskin.php?skinid=%7B0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9%7D",
            NavigationKind::SelectSkin, kGuid },
        { localPage, "http://site.test:8080/selectskin.php?skinid=nothing", NavigationKind::Load, "" },
        { localPage, "http://site.test:8080/selectsound.php?url=sub/x.wav", NavigationKind::SelectSound,
            "sound1=sub/x.wav" },
        { localPage, "http://site.test:8080/selectsound.php?name=x.wav", NavigationKind::SelectSound,
            "sound1=x.wav" },
        { localPage, "http://site.test:8080/selectcommand.php?cmd=deleteskin%26skinid=%7Bx%7D",
            NavigationKind::Command, "deleteskin&skinid={x}" },
        { localPage, "http://site.test:8080/selectother.php?a=1", NavigationKind::Load, "" },
        { localPage, "http://site.test:8080/showskin.php?skinid=" + kGuid + "&view=client",
            NavigationKind::ShowSkin, "skinid=%7B0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9%7D&view=client" },
        { localPage, "http://site.test:8080/listskins.php?view=client", NavigationKind::Load, "" },
        // Not the site: another host, scheme or port loads as any page.
        { localPage, "http://other.test/selectitem.php?sound1=a.wav", NavigationKind::Load, "" },
        { localPage, "https://site.test/selectcommand.php?cmd=localskins", NavigationKind::Load, "" },
        // Who asks: the site's pages and the program itself may; other pages may not.
        { "http://site.test:8080/listskins.php?view=client",
            "http://site.test:8080/selectcommand.php?cmd=localskins", NavigationKind::Command, "localskins" },
        { "", "http://site.test:8080/selectcommand.php?cmd=localsounds", NavigationKind::Command,
            "localsounds" },
        { "http://evil.test/page.html", "http://site.test:8080/selectcommand.php?cmd=localskins",
            NavigationKind::Refused, "" },
        { "http://evil.test/page.html", "http://site.test:8080/selectskin.php?skinid=" + kGuid,
            NavigationKind::Refused, "" },
        { "file:///home/u/.local/share/Tellora/Skins/../Evil/page.html",
            "http://site.test:8080/selectcommand.php?cmd=deleteskin&skinid=" + kGuid, NavigationKind::Refused,
            "" },
        { "file:///tmp/page.html", "http://site.test:8080/selectitem.php?sound1=a.wav",
            NavigationKind::Refused, "" },
        { "http://evil.test/page.html", "http://site.test:8080/index.php?view=client", NavigationKind::Load,
            "" },
        // Playing a library sound: our own address, asked only by our local pages, for a plain
        // file name; never loaded.
        { soundPage, "http://tellora.invalid/playsound?file=rain.wav", NavigationKind::PlaySound,
            "rain.wav" },
        { soundPage, "http://tellora.invalid/playsound?file=it's%20%3Cx%3E.wav", NavigationKind::PlaySound,
            "it's <x>.wav" },
        { localPage, "http://tellora.invalid/playsound?file=rain.wav", NavigationKind::PlaySound,
            "rain.wav" },
        { soundPage, "http://tellora.invalid/playsound?file=..%2Fx.wav", NavigationKind::Refused, "" },
        { soundPage, "http://tellora.invalid/playsound?file=..", NavigationKind::Refused, "" },
        { soundPage, "http://tellora.invalid/playsound?file=", NavigationKind::Refused, "" },
        { soundPage, "http://tellora.invalid/other?file=rain.wav", NavigationKind::Refused, "" },
        { soundPage, "https://tellora.invalid/playsound?file=rain.wav", NavigationKind::Refused, "" },
        { "http://site.test:8080/listsounds.php?view=client",
            "http://tellora.invalid/playsound?file=rain.wav", NavigationKind::Refused, "" },
        { "", "http://tellora.invalid/playsound?file=rain.wav", NavigationKind::Refused, "" },
        { "http://evil.test/page.html", "http://tellora.invalid/playsound?file=rain.wav",
            NavigationKind::Refused, "" },
        { "file:///tmp/page.html", "http://tellora.invalid/playsound?file=rain.wav", NavigationKind::Refused,
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.page + " -> " + c.target).toStdString());
        const Navigation n = classify(QUrl(c.page), QUrl(c.target), kSite, kLocal);
        // Compares the characters; EXPECT_EQ on two const char* would compare addresses.
        EXPECT_STREQ(kindName(n.kind), kindName(c.kind));
        EXPECT_EQ(n.argument, c.argument);
    }
}

// The file name and the download address are judged separately. sub/x%20y.wav gives the decoded
// last part, /fx/x y.wav, while the address keeps the folder and the encoding. A sound of a
// foreign host still gets its file name but an empty url; where no file name is accepted, the url
// is empty as well.
TEST(SkinBrowserRulesTest, SoundSettingsFromTheItems)
{
    struct Case {
        QString query;
        // The number that ends the item names: with 2, sound2, level2 and loop2 are read and
        // sound1 is ignored.
        int n;
        QString filename;
        QString url;
        // 100 when the level is missing or no number (level1=abc), and also when there is no sound
        // for it to belong to (level1=40 alone).
        int level;
        // The item's presence decides, not its value: loop1=0 still means true.
        bool loop;
    };
    const Case cases[] = {
        { "sound1=rain.wav&level1=50&loop1", 1, "/fx/rain.wav", "http://site.test:8080/sounds/rain.wav", 50,
            true },
        { "sound1=sub/x%20y.wav", 1, "/fx/x y.wav", "http://site.test:8080/sounds/sub/x%20y.wav", 100,
            false },
        { "sound1=http://site.test:8080/a/b.wav&level1=abc&loop1=0", 1, "/fx/b.wav",
            "http://site.test:8080/a/b.wav", 100, true },
        { "sound1=https://skins.test/c.wav", 1, "/fx/c.wav", "https://skins.test/c.wav", 100, false },
        // Downloads only from the site or the skin server, over http or https.
        { "sound1=http://evil.test/x.wav", 1, "/fx/x.wav", "", 100, false },
        { "sound1=file:///etc/passwd", 1, "/fx/passwd", "", 100, false },
        // Only a plain file name of the library.
        { "sound1=..", 1, "", "", 100, false },
        { "sound1=a/..", 1, "", "", 100, false },
        { "sound1=%FF.wav", 1, "", "", 100, false },
        // A colon is part of a library file's name.
        { "sound1=0a:b.wav", 1, "/fx/0a:b.wav", "http://site.test:8080/sounds/0a%3Ab.wav", 100, false },
        { "sound1=http://site.test:8080/sounds/0a:b.wav", 1, "/fx/0a:b.wav",
            "http://site.test:8080/sounds/0a:b.wav", 100, false },
        // A name on the site is fetched only from its sound folder.
        { "sound1=..%2F..%2Fvictim.wav", 1, "", "", 100, false },
        { "sound1=sub/../../victim.wav", 1, "", "", 100, false },
        { "sound1=.\\..\\victim.wav", 1, "", "", 100, false },
        { "sound1=a.wav&sound2=b.wav&level2=30&loop2", 2, "/fx/b.wav", "http://site.test:8080/sounds/b.wav",
            30, true },
        { "level1=40", 1, "", "", 100, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const SoundSelection s = readSoundEffectSettings(splitItems(c.query), "/fx", kSite, kSkinServer, c.n);
        EXPECT_EQ(s.filename, c.filename);
        EXPECT_EQ(s.url, c.url);
        EXPECT_EQ(s.level, c.level);
        EXPECT_EQ(s.loop, c.loop);
        // The number asked for comes back even when no sound was found.
        EXPECT_EQ(s.Index, c.n);
    }
}

// An id is accepted as a braced GUID at the end of the text or as the bare 36 characters at its
// start. Length alone is not enough: 40 times 'z' yields nothing, and neither does a closing brace
// with too little text before it.
TEST(SkinBrowserRulesTest, SkinIdsFromTheClipboard)
{
    struct Case {
        QString text;
        QString id; // empty: none
    };
    const Case cases[] = {
        { "id: " + kGuid, kGuid }, // 42 characters
        { "xx" + kGuid, kGuid }, // 40 characters ending in a braced GUID
        { kGuid.mid(1, 36), kGuid }, // the bare 36 characters
        { kGuid.mid(1, 36) + " copied", kGuid },
        { "{}", "" },
        { QString(30, 'a'), "" },
        { "short}" + QString(40, 'b'), "" },
        { QString(40, 'z'), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QUuid id = readSkinIdFromText(c.text);
        // Text without an id must give the null QUuid. Comparing QUuid values rather than text
        // makes braces and letter case irrelevant here.
        EXPECT_EQ(id, c.id.isEmpty() ? QUuid() : QUuid(c.id));
    }
}

// The whole value has to be acceptable, not just its beginning: a valid GUID followed by /../x
// gives no name. The bare 36 characters, good enough on the clipboard, are refused here because
// the braces are required.
TEST(SkinBrowserRulesTest, DeleteCommandsNameOnlyALibraryFile)
{
    EXPECT_EQ(deleteSkinName("deleteskin&skinid=" + kGuid), kGuid);
    // The literals are wrapped in QString because a loop over a braced list needs one element
    // type, and the sums with kGuid are already QString.
    for (const QString& cmd : { QString("deleteskin&skinid=../../x"), "deleteskin&skinid=" + kGuid.mid(1, 36),
             QString("deleteskin&skinid="), "deleteskin&skinid=" + kGuid + "/../x" }) {
        SCOPED_TRACE(cmd.toStdString());
        EXPECT_FALSE(deleteSkinName(cmd));
    }
    // The name comes back decoded, %20 as a space, with the apostrophe kept.
    EXPECT_EQ(deleteSoundName("deletesound&file=it's%20x.wav"), "it's x.wav");
    // Both kinds of slash are refused, as are the empty name and the two dot names, which contain
    // no slash at all.
    for (const char* cmd : { "deletesound&file=../x.wav", "deletesound&file=a/b.wav", "deletesound&file=..",
             "deletesound&file=.", "deletesound&file=", "deletesound&file=a\\b.wav" }) {
        SCOPED_TRACE(cmd);
        EXPECT_FALSE(deleteSoundName(cmd));
    }
}
