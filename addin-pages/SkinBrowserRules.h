#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

// What the skin browser does with an address a page navigates to, as pure rules of the page
// shown, the address and the catalogue site, so that they can be tested without a browser.
namespace tellora::skin_browser_rules {

enum class NavigationKind {
    // Loaded as it is.
    Load,
    // Carried out by the browser and cancelled; argument as below.
    SelectItem, // the query
    SelectSkin, // the skin GUID text
    SelectSound, // the query as items: "sound1=" + the sound's address or name
    Command, // the command after "cmd="
    ShowSkin, // the query; shown from the site while online, taken as a selection offline
    PlaySound, // the library sound's plain file name, decoded
    // An address the browser carries out, asked for by a page that is neither ours nor the
    // site's: cancelled, nothing happens.
    Refused,
};

struct Navigation {
    NavigationKind kind = NavigationKind::Load;
    QString argument;
};

// Our own address for playing a library sound, followed by the file name percent-encoded
// ("http://tellora.invalid/playsound?file=rain.wav"); the local pages' script "zav.js" navigates
// there. The host lies in a domain that never resolves, so even an address that was not caught
// could not reach a server.
inline constexpr char kPlaySoundAddress[] = "http://tellora.invalid/playsound?file=";

// The site's base address as the rules compare with it, ending in "/".
QString siteText(const QUrl& site);

// Whether page may ask the browser for commands and selections: our own local pages (files in
// one of localFolders), the catalogue site's pages, and no page at all (the program itself
// opening the window on an address).
TELLORA_ADDIN_PAGES_EXPORT bool isTrustedPage(
    const QUrl& page, const QUrl& site, const QStringList& localFolders);

// The rule for a navigation of page to target. Our own play address is never loaded: it plays
// only when one of our local pages asks for a plain file name, and is refused otherwise.
TELLORA_ADDIN_PAGES_EXPORT Navigation classify(
    const QUrl& page, const QUrl& target, const QUrl& site, const QStringList& localFolders);

// A query split into its items at "&", each percent-decoded ("sound1=rain.wav", "loop1").
TELLORA_ADDIN_PAGES_EXPORT QStringList splitItems(const QString& query);
// The value of the item name=value; empty when there is none.
TELLORA_ADDIN_PAGES_EXPORT QString itemValue(const QStringList& items, const QString& name);

// One sound of a selection.
struct SoundSelection {
    QString filename; // in the sound-effect folder; empty for none
    QString url; // where it is downloaded from when missing; empty when it may not be
    int level = 100;
    bool loop = false;
    int Index = 0;
};

// Sound number n of items: "sound<n>" a name or address, "level<n>" (100 when missing or no
// number), "loop<n>" bare or with a value. A name is taken only as a plain file name (no
// separator, not "." or ".."); an address is downloaded only over http or https from the site or
// the skin server, a bare name from the site's "sounds/".
TELLORA_ADDIN_PAGES_EXPORT SoundSelection readSoundEffectSettings(
    const QStringList& items, const QString& folder, const QUrl& site, const QUrl& skinServer, int n);

// The skin identifier a clipboard text carries: more than 35 characters, the 36 before the first
// "}" (or, without one, the first 36 after a leading "{"). None for anything else.
TELLORA_ADDIN_PAGES_EXPORT QUuid readSkinIdFromText(const QString& text);

// The braced skin GUID of a "deleteskin" command (from its 19th character); none unless it is one.
TELLORA_ADDIN_PAGES_EXPORT std::optional<QString> deleteSkinName(const QString& cmd);
// The sound's file name of a "deletesound" command (from its 18th character); none unless it is a
// plain file name.
TELLORA_ADDIN_PAGES_EXPORT std::optional<QString> deleteSoundName(const QString& cmd);
// A plain file name: not empty, no separator, not "." or "..".
TELLORA_ADDIN_PAGES_EXPORT bool isPlainFileName(const QString& name);

} // namespace tellora::skin_browser_rules
