#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IFileInfo.h"

#include <QString>
#include <QStringList>

namespace tellora {

// The left menu a catalogue page carries.
enum class TLeftMenuType { lmNone, lmSkin, lmSound };

// Writes the local catalogue pages the skin browser shows ("skinlist.html", "skincreate.html",
// "sounds.html"): one line a call, in the catalogue site's look (the installation's
// help/css/zav.css and zav.js), with the site's menus. Every text that comes from outside the
// program (skin titles, sound names) goes in through html() or scriptString(), so a name can
// never end an attribute or a script string and start markup of its own.
class TELLORA_ADDIN_PAGES_EXPORT HtmlWriter {
public:
    explicit HtmlWriter(const QString& title);

    void Add(const QString& line) { fLines << line; }
    const QStringList& lines() const { return fLines; }
    QString text() const;

    const QString& LocalHeader() const { return fLocalHeader; }
    const QString& Banner() const { return fBanner; }
    void setBanner(const QString& value) { fBanner = value; }
    TLeftMenuType LeftMenuType() const { return fLeftMenuType; }
    void setLeftMenuType(TLeftMenuType value) { fLeftMenuType = value; }

    // The document type, the head with the style sheet and script, the banner and the main menu.
    void header();
    void leftMenuSkins();
    void leftMenuSounds();
    // The left menu of LeftMenuType, the footer notice, the banner and the end of the document.
    void footer();

    // Writes the page as UTF-8 into file, whole or not at all; throws EInOutError on failure.
    void saveToFile(const QString& path) const;

    // "skincreate.html" in the skin folder, written anew.
    static IFileInfoPtr buildPageSkinCreate();

    // text as HTML text or attribute value.
    static QString html(const QString& text);
    // text as a script string literal in single quotes, fit to stand inside a double-quoted HTML
    // attribute: onclick="playSound(<here>)".
    static QString scriptString(const QString& text);
    // The catalogue site's address of pathAndQuery ("listskins.php?view=client").
    static QString siteAddress(const QString& pathAndQuery);

private:
    void menuItem(const char* text, const QString& pathAndQuery);

    QStringList fLines;
    QString fTitle;
    QString fLocalHeader;
    QString fBanner;
    TLeftMenuType fLeftMenuType = TLeftMenuType::lmNone;
};

} // namespace tellora
