/*
 * Decides what an address asked for by a page means to the skin browser, and reads the details out
 * of selections and commands, without touching a browser, disk or network. classify matches the
 * target against the play address and the site's known pages, then checks the asking page with
 * isTrustedPage and returns a kind with its argument. The argument of a sound selection goes on
 * through splitItems to readSoundEffectSettings, which turns it into a local file name and a
 * download address. The functions hold no state, and input they cannot accept comes back as an
 * empty, null or refused result.
 */
#include "addin-pages/SkinBrowserRules.h"

#include "platform/net/WebAddress.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tellora::skin_browser_rules {

namespace {

// Percent-decoded as UTF-8; empty when the bytes are no UTF-8.
QString decoded(const QString& text)
{
    // Stateless makes a sequence cut off at the end count as an error too. Callers rely on the
    // empty result: an empty file name is not plain and an empty GUID text is null, so both are
    // turned down.
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(bytes);
    return utf8.hasError() ? QString() : result;
}

bool isWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Our own play address: played only for one of our local pages and a plain file name.
Navigation playNavigation(const QUrl& page, const QUrl& target, const QStringList& localFolders)
{
    // The test for a local file is needed beside isTrustedPage, which also accepts an empty page.
    // Passing an empty site leaves only the local folders to match.
    const QString prefix = QLatin1String(kPlaySoundAddress);
    const QString text = target.toString(QUrl::FullyEncoded);
    if (!text.startsWith(prefix) || !page.isLocalFile() || !isTrustedPage(page, QUrl(), localFolders))
        return { NavigationKind::Refused, QString() };
    // The name is checked after decoding, so "%2F" is seen as the separator it stands for.
    const QString name = decoded(text.mid(prefix.size()));
    if (!isPlainFileName(name))
        return { NavigationKind::Refused, QString() };
    return { NavigationKind::PlaySound, name };
}

// A relative path with no step out of the folder it is read in.
bool staysInFolder(const QString& path)
{
    // Both kinds of separator split the path, and only whole steps count: "a/../b" is turned down,
    // "a..b/c" is accepted.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList steps = path.split(separators);
    return std::none_of(steps.begin(), steps.end(),
        [](const QString& step) { return step == QLatin1String(".") || step == QLatin1String(".."); });
}

} // namespace

QString siteText(const QUrl& site)
{
    // The closing slash makes prefix tests stop at a full path step, and dropping query and
    // fragment leaves a base that page names can follow directly.
    QString text = site.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!text.endsWith(u'/'))
        text += u'/';
    return text;
}

bool isTrustedPage(const QUrl& page, const QUrl& site, const QStringList& localFolders)
{
    if (page.isEmpty())
        return true;
    if (page.isLocalFile()) {
        // cleanPath resolves ".." steps before the comparison, so a path that climbs out of a
        // folder does not match it. With the added slash, "/skins" accepts "/skins/a.html" but not
        // "/skins2/a.html".
        const QString path = QDir::cleanPath(page.toLocalFile());
        for (const QString& folder : localFolders) {
            if (!folder.isEmpty() && path.startsWith(QDir::cleanPath(folder) + u'/'))
                return true;
        }
        return false;
    }
    return platform::net::sameServer(page, site);
}

Navigation classify(const QUrl& page, const QUrl& target, const QUrl& site, const QStringList& localFolders)
{
    // Tested before the site rules and by host alone, so an address on that host with another path
    // is refused rather than loaded.
    if (target.host().compare(QUrl(QLatin1String(kPlaySoundAddress)).host(), Qt::CaseInsensitive) == 0)
        return playNavigation(page, target, localFolders);
    const QString base = siteText(site);
    const QString text = target.toString(QUrl::FullyEncoded);
    // Both tests must hold, the text prefix and the server. An address outside the site gets the
    // default result, Load.
    if (!text.startsWith(base) || !platform::net::sameServer(target, site))
        return {};
    const QString rest = text.mid(base.size());
    const auto after = [&rest](const char* prefix) { return rest.mid(int(qstrlen(prefix))); };
    Navigation result;
    if (rest.startsWith(QLatin1String("selectitem.php?"))) {
        result = { NavigationKind::SelectItem, after("selectitem.php?") };
    } else if (rest.startsWith(QLatin1String("selectskin.php?skinid="))) {
        const QString id = decoded(after("selectskin.php?skinid="));
        if (QUuid(id).isNull())
            return {};
        result = { NavigationKind::SelectSkin, id };
    } else if (rest.startsWith(QLatin1String("selectsound.php?"))) {
        const QString query = after("selectsound.php?");
        // The value stays percent-encoded here because splitItems decodes it later; decoding twice
        // would spoil names holding a percent sign. For example "url=rain.wav&loop1" becomes
        // "sound1=rain.wav&loop1".
        result = { NavigationKind::SelectSound,
            QStringLiteral("sound1=")
                + (query.startsWith(QLatin1String("url=")) ? query.mid(4) : query.mid(5)) };
    } else if (rest.startsWith(QLatin1String("selectcommand.php?cmd="))) {
        result = { NavigationKind::Command, decoded(after("selectcommand.php?cmd=")) };
    } else if (rest.startsWith(QLatin1String("showskin.php?"))) {
        result = { NavigationKind::ShowSkin, after("showskin.php?") };
    } else {
        return {};
    }
    // The asking page is checked only once the target is known to be a command, so ordinary links
    // from any page still load.
    if (!isTrustedPage(page, site, localFolders))
        return { NavigationKind::Refused, QString() };
    return result;
}

QStringList splitItems(const QString& query)
{
    QStringList items;
    // Splitting comes before decoding, so an encoded "&" stays inside its value:
    // "sound1=a%26b.wav&loop1" gives "sound1=a&b.wav" and "loop1".
    for (const QString& raw : query.split(u'&', Qt::SkipEmptyParts))
        items << decoded(raw);
    return items;
}

QString itemValue(const QStringList& items, const QString& name)
{
    // The equals sign is part of the prefix, so "sound1" does not match "sound12=x". The first
    // match wins.
    const QString prefix = name + u'=';
    for (const QString& item : items) {
        if (item.startsWith(prefix))
            return item.mid(prefix.size());
    }
    return {};
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

// With n = 1, folder "/fx" and the items "sound1=birds/rain.wav" and "loop1", the result is the
// file "/fx/rain.wav", the address "sounds/birds/rain.wav" below the site, level 100 and loop on.
// An address on another server leaves url empty but still gives a file name, so a sound already on
// disk can be used.
SoundSelection readSoundEffectSettings(
    const QStringList& items, const QString& folder, const QUrl& site, const QUrl& skinServer, int n)
{
    SoundSelection settings;
    settings.Index = n;
    const QString number = QString::number(n);
    const QString text = itemValue(items, QStringLiteral("sound") + number);
    if (text.isEmpty())
        return settings;
    if (isWebAddress(text)) {
        const QUrl address(text);
        if (address.isValid()
            && (platform::net::sameServer(address, site) || platform::net::sameServer(address, skinServer)))
            settings.url = address.toString(QUrl::FullyEncoded);
    } else if (!text.contains(QLatin1String("://"))) {
        // A name relative to the site's sound folder: a "." or ".." step would take the server
        // out of it (it resolves them before it looks for the file).
        if (!staysInFolder(text))
            return settings;
        // The text was decoded earlier and is encoded again, with the slashes kept as path
        // separators.
        settings.url = siteText(site) + QStringLiteral("sounds/")
            + QString::fromUtf8(QUrl::toPercentEncoding(text, "/"));
    }
    // A colon belongs to a file name here; only the separators of a path end a folder's name.
    const qsizetype cut = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    // With no separator cut is -1, so the whole text is the name. A text ending in a separator
    // gives an empty name, and the address is then cleared because the download would have no file
    // to go to.
    const QString name = text.mid(cut + 1);
    if (isPlainFileName(name))
        settings.filename = folder + u'/' + name;
    else
        settings.url.clear();
    bool ok = false;
    const int level = itemValue(items, QStringLiteral("level") + number).toInt(&ok);
    settings.level = ok ? level : 100;
    const QString loop = QStringLiteral("loop") + number;
    settings.loop = items.contains(loop)
        || std::any_of(items.begin(), items.end(),
            [&loop](const QString& item) { return item.startsWith(loop + u'='); });
    return settings;
}

QUuid readSkinIdFromText(const QString& text)
{
    if (text.size() <= 35)
        return {};
    QString digits;
    const qsizetype close = text.indexOf(u'}');
    if (close >= 0) {
        if (close < 36)
            return {};
        // In "{" + 36 characters + "}" the closing brace has index 37, so the copy starts at 1.
        // The opening brace is not required: with "}" at index 36 it starts at 0.
        digits = text.mid(close - 36, 36);
    } else {
        digits = (text.startsWith(u'{') ? text.mid(1) : text).left(36);
    }
    // Catches a leading "{" with only 35 characters after it, which passes the first length test.
    if (digits.size() != 36)
        return {};
    return QUuid(QStringLiteral("{") + digits + QStringLiteral("}"));
}

std::optional<QString> deleteSkinName(const QString& cmd)
{
    const QString name = cmd.mid(18).replace(QLatin1String("%20"), QLatin1String(" "));
    const QUuid id(name);
    // 38 is the 36 characters of a GUID and its two braces, so the returned text is the full
    // braced form.
    if (id.isNull() || name.size() != 38 || !name.startsWith(u'{'))
        return std::nullopt;
    return name;
}

std::optional<QString> deleteSoundName(const QString& cmd)
{
    // Only encoded spaces are replaced here; other percent sequences stay in the name as they are.
    const QString name = cmd.mid(17).replace(QLatin1String("%20"), QLatin1String(" "));
    if (!isPlainFileName(name))
        return std::nullopt;
    return name;
}

} // namespace tellora::skin_browser_rules
