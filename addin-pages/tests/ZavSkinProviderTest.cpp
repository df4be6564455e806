#include <gtest/gtest.h>

#include "addin-pages/SkinApplication.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "addin-pages/controls/OzSkinnedImage.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "shell/ZavSkin.h"
#include "shell/tests/SkinFixtures.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

using namespace tellora;

namespace {

// Stands in for the desktop's web browser.
class Browser : public QObject {
    Q_OBJECT
public:
    Browser()
    {
        for (const char* scheme : { "http", "https" })
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Browser() override
    {
        for (const char* scheme : { "http", "https" })
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
    QList<QUrl> opened;
};

const QUuid kOther(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));

QString braced(const QUuid& id, bool lower)
{
    const QString text = id.toString(QUuid::WithBraces);
    return lower ? text.toLower() : text.toUpper();
}

// Skin archives in the three places the provider looks: the installation's skins folder (a
// scratch install root), the user's skin folder and the working folder's cache. The settings and
// the folders are the test's own.
class ZavSkinProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::TestEnvironment::clearHives();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back({ msg, level });
        });
        install
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("install").string());
        QDir().mkpath(install + "/skins");
        setProgramDirectory(DirectoryInfo::create(install));
        userSkins = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        cache = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\skins"))->FullName();
        QDir().mkpath(userSkins);
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ZavSkinProvider::freeInstance();
        setProgramDirectory(nullptr);
        QDir(cache).removeRecursively();
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    // A skin archive titled title at path.
    static void writeSkin(const QString& path, const QByteArray& title)
    {
        skin_fixtures::SkinEntries(
            "title=" + title + "\r\nversion=2.0\r\ncolor.display.background=336699\r\n")
            .write(path);
    }
    QString builtInPath() const
    {
        return install + "/skins/" + braced(ZavSkin::defaultSkinId(), true) + ".zip";
    }
    static void setDefaultSkinSetting(const QString& value)
    {
        AppProps::setStringProperty(AppProps::rootKey(), "DefaultSkin", value);
    }
    int fatalCount() const
    {
        return int(
            std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.second == 3; }));
    }

    QString install;
    QString userSkins;
    QString cache;
    std::vector<std::pair<QString, int>> reports;
};

} // namespace

TEST_F(ZavSkinProviderTest, FindsEachSkinWhereItMayLie)
{
    struct Case {
        const char* name;
        QString file; // where the archive of kOther is written; empty: nowhere
        bool found;
    };
    const Case cases[] = {
        { "user's skin folder, upper case", userSkins + "/" + braced(kOther, false) + ".zip", true },
        { "user's skin folder, lower case as downloads write it",
            userSkins + "/" + braced(kOther, true) + ".zip", true },
        { "only in the cache", cache + "/" + braced(kOther, true) + ".zip", true },
        { "nowhere", QString(), false },
    };
    writeSkin(builtInPath(), "Built in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.isEmpty())
            writeSkin(c.file, "Other");
        ZavSkinProvider& provider = ZavSkinProvider::getInstance();
        ZavSkin* skin = provider.requestSkin(kOther);
        EXPECT_EQ(skin != nullptr, c.found);
        if (skin) {
            EXPECT_EQ(skin->getTitle(), "Other");
            // Asked again: the same skin, not a second load.
            EXPECT_EQ(provider.requestSkin(kOther), skin);
        }
        // The null GUID is the default skin.
        EXPECT_EQ(provider.requestSkin(QUuid()), &provider.getDefaultSkin());
        ZavSkinProvider::freeInstance();
        if (!c.file.isEmpty())
            QFile::remove(c.file);
    }
    EXPECT_EQ(fatalCount(), 0);
}

TEST_F(ZavSkinProviderTest, TheBuiltInSkinComesOnlyFromTheInstallation)
{
    // A copy in the user's folder is not the built-in skin: without the installed one there is
    // none, and the provider says so once and still has a skin to draw with.
    writeSkin(userSkins + "/" + braced(ZavSkin::defaultSkinId(), false) + ".zip", "Copied");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    EXPECT_EQ(fatalCount(), 1);
    EXPECT_EQ(provider.count(), 1);
    EXPECT_EQ(provider.getDefaultSkin().getTitle(), "");
    EXPECT_EQ(&provider.getDefaultSkin(), provider.requestSkin(QUuid()));

    ZavSkinProvider::freeInstance();
    reports.clear();
    writeSkin(builtInPath(), "Built in");
    EXPECT_EQ(ZavSkinProvider::getInstance().getDefaultSkin().getTitle(), "Built in");
    EXPECT_EQ(fatalCount(), 0);
}

TEST_F(ZavSkinProviderTest, TheStoredDefaultIsLoadedAndACorruptOneFallsBackToTheBuiltIn)
{
    writeSkin(builtInPath(), "Built in");
    const QString other = userSkins + "/" + braced(kOther, true) + ".zip";
    writeSkin(other, "Chosen");
    setDefaultSkinSetting(braced(kOther, false));
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), kOther);
    EXPECT_EQ(ZavSkinProvider::getInstance().getDefaultSkin().getTitle(), "Chosen");
    ZavSkinProvider::freeInstance();

    // The stored default spoilt: the built-in skin's pictures under the stored GUID, the spoilt
    // download gone so that it can come again.
    QFile::resize(other, 100);
    ZavSkin& skin = ZavSkinProvider::getInstance().getDefaultSkin();
    EXPECT_EQ(skin.getTitle(), "Built in");
    EXPECT_EQ(skin.SkinId(), kOther);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(fatalCount(), 0);
    ZavSkinProvider::freeInstance();

    // Not a GUID: the built-in skin.
    setDefaultSkinSetting("blue");
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), ZavSkin::defaultSkinId());
}

TEST_F(ZavSkinProviderTest, ASpoiltBuiltInArchiveIsNeverDeleted)
{
    QFile file(builtInPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    EXPECT_EQ(fatalCount(), 1);
    EXPECT_TRUE(QFile::exists(builtInPath()));
    // The plain skin stands in for it.
    EXPECT_EQ(provider.requestSkin(ZavSkin::defaultSkinId()), &provider.getDefaultSkin());
    EXPECT_TRUE(QFile::exists(builtInPath()));
}

TEST_F(ZavSkinProviderTest, DefaultSkinManagementStoresTheChoiceAndKeepsTheOrder)
{
    writeSkin(builtInPath(), "Built in");
    writeSkin(userSkins + "/" + braced(kOther, false) + ".zip", "Other");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    ZavSkin* builtIn = &provider.getDefaultSkin();
    ZavSkin* other = provider.requestSkin(kOther);
    ASSERT_TRUE(other);

    provider.setDefaultSkin(other);
    EXPECT_EQ(&provider.getDefaultSkin(), other);
    EXPECT_EQ(AppProps::getStringProperty(AppProps::rootKey(), "DefaultSkin"), braced(kOther, false));

    // Toggling the current default stores the built-in GUID, answers none and keeps the order.
    EXPECT_EQ(provider.toggleDefaultSkin(other), nullptr);
    EXPECT_EQ(AppProps::getStringProperty(AppProps::rootKey(), "DefaultSkin"),
        braced(ZavSkin::defaultSkinId(), false));
    EXPECT_EQ(&provider.getDefaultSkin(), other);
    // Toggling another skin makes it the default.
    EXPECT_EQ(provider.toggleDefaultSkin(builtIn), builtIn);
    EXPECT_EQ(&provider.getDefaultSkin(), builtIn);

    provider.setDefaultSkin(other);
    EXPECT_EQ(&provider.clearDefaultSkin(), builtIn);
    EXPECT_EQ(provider.count(), 2);
}

TEST_F(ZavSkinProviderTest, WithoutAnyArchiveTheWindowStillOpens)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    TFoSoundDialog2 window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fatalCount(), 1);
    EXPECT_TRUE(TFoSoundDialog2::exists());
    const QImage grab = testing_support::saveGrab(window, "ZavSkinProviderTest-no-skin");
    EXPECT_NE(grab.pixelColor(181, 60), grab.pixelColor(2, 2));
}

TEST_F(ZavSkinProviderTest, TheWindowShowsTheSkinsColoursAndItsAlertOnce)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    writeSkin(builtInPath(), "Built in");
    skin_fixtures::SkinEntries("title=Alerting\r\nversion=2.0\r\ncolor.display.background=336699\r\n"
                               "color.display.foreground=CC2200\r\ncolor.tray.background=E0F0D0\r\n"
                               "alert=a b<c>\r\n")
        .write(userSkins + "/" + braced(kOther, true) + ".zip");
    Browser browser;

    struct Case {
        const char* name;
        QString defaultSkin;
        QColor thumb;
    };
    const Case cases[] = {
        { "built-in skin: grey thumb", braced(ZavSkin::defaultSkinId(), false), QColor(0x80, 0x80, 0x80) },
        { "another skin: its display foreground", braced(kOther, false), QColor(0xCC, 0x22, 0x00) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDefaultSkinSetting(c.defaultSkin);
        TFoSoundDialog2 window;
        window.show();
        window.onTrayPageAdjust(true, 0, 0);
        QCoreApplication::processEvents();
        const QImage grab
            = testing_support::saveGrab(window, QStringLiteral("ZavSkinProviderTest-%1").arg(&c - cases));
        auto* slider = window.findChild<OzCurvedSlider*>("sliderVolume");
        const QPoint thumb = slider->mapTo(&window, slider->thumbRect().center());
        EXPECT_EQ(grab.pixelColor(thumb), c.thumb);
        EXPECT_EQ(grab.pixelColor(sound_dialog_shape::trayInside(window.size()).center()),
            colorToQColor(window.skin().TrayBackground()));
        window.close();
        ZavSkinProvider::freeInstance();
    }
    // The alert's page, its address filtered, opened once for the skin that has one.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(browser.opened[0].path().endsWith("/services/alerts/abc"))
        << browser.opened[0].toString().toStdString();

    // The same skin object applied again opens nothing more.
    setDefaultSkinSetting(braced(kOther, false));
    ZavSkin& skin = ZavSkinProvider::getInstance().getDefaultSkin();
    QWidget notTheWindow;
    TFoSoundDialog2 window;
    skin_application::applyTo(skin, &window);
    skin_application::applyTo(skin, &notTheWindow);
    EXPECT_EQ(browser.opened.size(), 2);
    skin_application::applyTo(skin, &window);
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(ZavSkinProviderTest, ApplyToComponentRecoloursByKind)
{
    writeSkin(builtInPath(), "Built in");
    skin_fixtures::SkinEntries("title=Coloured\r\nversion=2.0\r\ncolor.tray.background=102030\r\n"
                               "color.tray.foreground=A0B0C0\r\ncolor.white.foreground=405060\r\n")
        .write(userSkins + "/" + braced(kOther, true) + ".zip");
    ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(kOther);
    ASSERT_TRUE(skin);
    const QColor trayForeground = colorToQColor(skin->TrayForeground());
    const QColor whiteForeground = colorToQColor(skin->WhiteForeground());

    QFrame panel;
    auto* label = new QLabel(&panel);
    auto* button = new QPushButton(&panel);
    auto* edit = new QLineEdit(&panel);
    auto* check = new QCheckBox(&panel);
    auto* picture = new OzSkinnedImage(&panel, QColor(0x67, 0x6a, 0x69));
    const QColor checkBefore = check->palette().color(QPalette::WindowText);
    skin_application::applyToComponent(*skin, &panel);

    EXPECT_EQ(panel.palette().color(QPalette::Window), colorToQColor(skin->TrayBackground()));
    // The shell's skin reaches the same through the hook the library installed.
    QLabel alone;
    skin->applyToComponent(&alone);
    EXPECT_EQ(alone.palette().color(QPalette::WindowText), trayForeground);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), trayForeground);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), trayForeground);
    EXPECT_EQ(edit->palette().color(QPalette::Text), whiteForeground);
    EXPECT_EQ(picture->ForegroundColor(), trayForeground);
    // A check box is none of the kinds a skin colours.
    EXPECT_EQ(check->palette().color(QPalette::WindowText), checkBefore);
}

TEST(SkinAlertAddress, KeepsOnlyTheAllowedCharacters)
{
    const struct {
        const char* alert;
        const char* path; // empty: no page
    } cases[] = {
        { "a b<c>", "/services/alerts/abc" },
        { "news?id=7&x_y-z.html", "/services/alerts/news" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        const QUrl url = skin_application::alertAddress(QString::fromLatin1(c.alert));
        if (*c.path == 0)
            EXPECT_TRUE(url.isEmpty());
        else
            EXPECT_TRUE(url.toString().contains(QLatin1String(c.path).mid(1)))
                << url.toString().toStdString();
    }
    EXPECT_TRUE(skin_application::alertAddress(QString(255, QLatin1Char('a'))).isEmpty());
}

#include "ZavSkinProviderTest.moc"
