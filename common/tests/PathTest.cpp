#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/Path.h"

#include <QDir>

using namespace tellora;

TEST(Path, Combine)
{
    struct Case {
        QString path1, path2, expected;
    };
    const Case cases[] = {
        { "/a/b", "../c", "/a/c" }, { "/a/b/", "c/d.wav", "/a/b/c/d.wav" }, { "/a/b", "..\\c", "/a/b/..\\c" },
        { "/a/b/", "c\\d.wav", "/a/b/c\\d.wav" }, // "\" is part of a name
        { "/a/b", "../../../../x", "/x" }, // climbing stops at the root
        { "/a/b", "/c", "/a/b/c" }, // the second part is always relative
        { "/", "x", "/x" }, { "", "rel\\x", "rel\\x" }, // an empty first part gives the second unchanged
        { "/a", "", "/a" }, { "/a/./b/../c", "d", "/a/c/d" }, // the base is expanded
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path::combine(c.path1, c.path2), c.expected)
            << c.path1.toStdString() << " + " << c.path2.toStdString();
    EXPECT_EQ(Path::combine("rel", "x"), QDir::currentPath() + "/rel/x");
}

TEST(Path, NameParts)
{
    struct Case {
        QString path, withoutExtension, extension, last;
    };
    const Case cases[] = {
        { "/m/a.zav.mp3", "a.zav", ".mp3", "a.zav.mp3" }, { "/m/noext", "noext", "", "noext" },
        { "/m.d/noext", "noext", "", "noext" }, // a dot in a folder name is no extension
        { "/m/.hidden", "", ".hidden", ".hidden" }, { "/m/sub/", "sub", "", "sub" }, { "/", "", "", "" },
        { "x", "x", "", "x" }, { "", "", "", "" },
        { "a\\b.txt", "a\\b", ".txt", "a\\b.txt" }, // "\" is a character of a Linux name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path::GetFileNameWithoutExtension(c.path), c.withoutExtension) << c.path.toStdString();
        EXPECT_EQ(Path::getExtension(c.path), c.extension) << c.path.toStdString();
        EXPECT_EQ(Path::lastComponent(c.path), c.last) << c.path.toStdString();
    }
    EXPECT_TRUE(Path::isPathRelative("a/b"));
    EXPECT_FALSE(Path::isPathRelative("/a/b"));
    EXPECT_EQ(Path::getParentDir("/a/b/c.txt")->FullName(), "/a/b");
}
