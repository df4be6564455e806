/*
 * Converts texts to GUIDs, dates and colors, and reports the build's version and the network
 * state. The GUID and date parsers throw EConvertError on bad text, while the color parser falls
 * back to 0, which is black. A TColor holds red in its lowest byte; a top byte of 0xff marks a
 * system color, looked up in the palette. An installed connection check, shared by the whole
 * process under a mutex, takes precedence over the platform's reachability.
 */
#include "common/SystemUtils.h"

#include "common/EConvertError.h"
#include "common/GlobId.h"
#include "common/ProgramFolders.h"
#include "common/Translation.h"
#include "platform/web/WebTransport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace tellora {

QUuid guidFromText(const QString& text)
{
    const auto fail = [&text] { return EConvertError(translate("Guid conversion failed for: ") + text); };
    // Lets through the lengths of 32 bare digits, of 36 characters with hyphens and of 38 with
    // braces too; GlobId::from then judges the content.
    if (text.size() != 32 && text.size() != 36 && text.size() != 38)
        throw fail();
    const std::optional<GlobId> id = GlobId::from(text);
    if (!id)
        throw fail();
    return id->getBytes();
}

QString guidToCompactText(const QUuid& guid)
{
    return guid.toString(QUuid::Id128).toUpper();
}

bool isNullGuid(const QUuid& guid)
{
    return guid.isNull();
}

QDate parseDateYmd(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = form.match(text);
    QDate date;
    if (match.hasMatch())
        date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // One test catches both failures: a text of another form leaves date null, and 2023-02-30 fits
    // the form but is no real day.
    if (!date.isValid())
        throw EConvertError(translate("'%1' is not a valid date").arg(text));
    return date;
}

TColor hexTextToColor(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // One leading character that is not a hex digit is dropped, then the rest is padded with zeros
    // on the left or cut to its first six. "#ff" becomes 0000ff, pure blue, and returns 0xff0000.
    QString digits = isHex(text.front()) ? text : text.mid(1);
    digits = digits.rightJustified(6, u'0').left(6);
    // Checked digit by digit: the number parser would also take signs, blanks and "0x".
    if (!std::all_of(digits.cbegin(), digits.cend(), isHex))
        return 0;
    const uint rgb = digits.toUInt(nullptr, 16);
    const TColor red = (rgb >> 16) & 0xff;
    const TColor green = (rgb >> 8) & 0xff;
    const TColor blue = rgb & 0xff;
    return red | (green << 8) | (blue << 16);
}

QColor colorToQColor(TColor color)
{
    if ((color >> 24) == 0xff) {
        // The palette needs a QGuiApplication; without one every system color is black.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QColor(Qt::black);
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xff) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Button);
        case 18:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

int colorBrightness(TColor color)
{
    const QColor rgb = colorToQColor(color);
    // The weights add up to 100, so the result stays within 0 to 255; pure green gives 255 * 59 /
    // 100 = 150.
    return (rgb.red() * 30 + rgb.green() * 59 + rgb.blue() * 11) / 100;
}

QString buildVersionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(TELLORA_VERSION_MAJOR)
        .arg(TELLORA_VERSION_MINOR)
        .arg(TELLORA_VERSION_PATCH);
}

QString fileVersionText(const QString& path, bool withBuild)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {};
    // Canonical paths on both sides let a file reached through a symbolic link match the folder
    // its target lies in. Subfolders do not match.
    const QString folder = file.canonicalPath();
    const auto inside = [&folder](const IDirectoryInfoPtr& dir) {
        const QFileInfo own(dir->FullName());
        return own.exists() && own.canonicalFilePath() == folder;
    };
    if (!inside(binDirectory()) && !inside(libDirectory()))
        return {};
    QString text = buildVersionText();
    if (withBuild)
        text += QStringLiteral(" (Build: %1)").arg(TELLORA_VERSION_BUILD);
    return text;
}

namespace {

std::mutex gConnectedCheckLock;
std::function<bool()> gConnectedCheck;

} // namespace

void setInternetConnectedCheck(std::function<bool()> check)
{
    const std::lock_guard lock(gConnectedCheckLock);
    // An empty function removes the check, and the platform is asked again.
    gConnectedCheck = std::move(check);
}

bool isInternetConnected()
{
    {
        const std::lock_guard lock(gConnectedCheckLock);
        if (gConnectedCheck)
            return gConnectedCheck();
    }
    auto* app = QCoreApplication::instance();
    if (!app)
        return true;
    // The backend lives on the application's thread; another thread only reads what it reports.
    static std::once_flag loaded;
    bool load = false;
    // load becomes true just for the first call that gets here on the application's thread; later
    // calls and other threads pass false.
    if (QThread::currentThread() == app->thread())
        std::call_once(loaded, [&load] { load = true; });
    // A local network counts, as a LAN connection did on Windows: whether the page itself loads
    // is for the browser to find out.
    return platform::web::networkReachability(load) != platform::web::Reachability::Disconnected;
}

} // namespace tellora
