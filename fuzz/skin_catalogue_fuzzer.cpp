// The skin catalogue's rules for what its pages may ask of the browser: whatever address a page
// navigates to, a sound to play or to delete is a plain file name, a download comes only over
// http or https from the catalogue site or the skin server, and our own play address is never
// loaded. The input's lines are the page, the target address and a clipboard text.
#include "addin-pages/SkinBrowserRules.h"
#include "fuzz/FuzzCheck.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <cstddef>
#include <cstdint>

using namespace tellora::skin_browser_rules;

namespace {

const QUrl kSite(QStringLiteral("https://skins.example.com/catalogue/"));
const QUrl kSkinServer(QStringLiteral("http://download.example.net/"));

bool fromAllowedHost(const QUrl& url)
{
    return (url.scheme() == u"http" || url.scheme() == u"https")
        && (url.host() == kSite.host() || url.host() == kSkinServer.host());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList lines
        = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const QUrl page(lines.value(0));
    const QUrl target(lines.value(1));
    const QStringList localFolders { QStringLiteral("/usr/share/tellora/skins"),
        QStringLiteral("/home/u/skins") };

    const Navigation navigation = classify(page, target, kSite, localFolders);
    if (navigation.kind == NavigationKind::PlaySound)
        TELLORA_FUZZ_REQUIRE(isPlainFileName(navigation.argument));
    if (navigation.kind == NavigationKind::Load)
        TELLORA_FUZZ_REQUIRE(!target.toString().startsWith(QString::fromLatin1(kPlaySoundAddress)));
    if (navigation.kind != NavigationKind::Load && navigation.kind != NavigationKind::Refused
        && navigation.kind != NavigationKind::PlaySound)
        TELLORA_FUZZ_REQUIRE(isTrustedPage(page, kSite, localFolders));

    const QStringList items = splitItems(target.query(QUrl::FullyEncoded));
    for (int n = 0; n <= 3; ++n) {
        const SoundSelection sound
            = readSoundEffectSettings(items, QStringLiteral("/home/u/sounds"), kSite, kSkinServer, n);
        if (!sound.filename.isEmpty()) {
            TELLORA_FUZZ_REQUIRE(sound.filename.startsWith(QStringLiteral("/home/u/sounds/")));
            TELLORA_FUZZ_REQUIRE(isPlainFileName(sound.filename.mid(15)));
        }
        if (!sound.url.isEmpty())
            TELLORA_FUZZ_REQUIRE(fromAllowedHost(QUrl(sound.url)));
    }
    readSkinIdFromText(lines.value(2));
    if (const auto name = deleteSoundName(lines.value(2)))
        TELLORA_FUZZ_REQUIRE(isPlainFileName(*name));
    if (const auto name = deleteSkinName(lines.value(2)))
        TELLORA_FUZZ_REQUIRE(!QUuid::fromString(*name).isNull());
    return 0;
}
