/*
 * Gathers the markup of a page in fLines and writes it out as one UTF-8 file. The calls have an
 * order: header() opens the document and the body, the caller adds its content, and footer() adds
 * the chosen left menu and closes the document. The content must leave one div open, its
 * container, because footer() closes it. Plain text is escaped on its way in by html(), tr() or
 * scriptString(), while Add() takes finished markup as it stands.
 */
#include "addin-pages/HtmlWriter.h"

#include "addin-pages/ZavSkinProvider.h"
#include "common/AppProps.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "platform/files/WholeFileCommit.h"

#include <QSaveFile>
#include <QUrl>

namespace tellora {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A file of the installation's help folder as an address the page can load.
QString helpFile(const QString& relativePath)
{
    // The address comes out percent-encoded, so a space in the install path becomes %20. A path
    // ending in a slash, such as "images/", can have file names appended to it.
    return QUrl::fromLocalFile(programDirectory()->FullName() + QStringLiteral("/help/") + relativePath)
        .toString(QUrl::FullyEncoded);
}

// Translates first and escapes afterwards, so a translation cannot bring in markup. The result
// must not go through html() again, or an &amp; would become &amp;amp;.
QString tr(const char* text)
{
    return HtmlWriter::html(translate(text));
}

} // namespace

HtmlWriter::HtmlWriter(const QString& title)
    : fTitle(title)
    , fLocalHeader(translate("Local Page"))
{
}

QString HtmlWriter::html(const QString& text)
{
    QString result = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards because the ampersand
    // of &#39; would otherwise be escaped itself.
    result.replace(u'\'', QStringLiteral("&#39;"));
    return result;
}

QString HtmlWriter::scriptString(const QString& text)
{
    // Everything that could end the string, the attribute or the element is written as a \u
    // escape, which the script reads back as the character itself.
    QString literal = QStringLiteral("'");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'\\' || u == u'\'' || u == u'"' || u == u'<' || u == u'>' || u == u'&'
            || u == 0x2028 || u == 0x2029)
            literal += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            literal += c;
    }
    literal += u'\'';
    return literal;
}

// The query's ampersands stay as they are, so callers pass the address through html() before it
// enters an attribute.
QString HtmlWriter::siteAddress(const QString& pathAndQuery)
{
    return ServiceAddresses::productPage(pathAndQuery).toString(QUrl::FullyEncoded);
}

// An entry of fLines may itself contain line breaks, so lines() can hold fewer entries than the
// page has lines.
QString HtmlWriter::text() const
{
    return fLines.join(kCrLf) + kCrLf;
}

void HtmlWriter::header()
{
    Add(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"));
    // Internet Explorer reads this mark and runs the local file under the rules of the Internet
    // zone. 0014 is the length of "about:internet", and the mark has to end in CR LF.
    Add(QStringLiteral("<!-- saved from url=(0014)about:internet -->") + kCrLf
        + QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en_US\" xml:lang=\"en_US\">")
        + kCrLf + QStringLiteral("<head><title>Tellora - ") + html(fTitle) + QStringLiteral("</title>")
        + kCrLf
        + QStringLiteral("<link href=\"%1\" rel=\"stylesheet\" type=\"text/css\" />")
              .arg(html(helpFile(QStringLiteral("css/zav.css")))));
    Add(QStringLiteral("<link rel=\"shortcut icon\" href=\"%1\" type=\"image/x-icon\" />")
            .arg(html(siteAddress(QStringLiteral("favicon.ico")))));
    Add(QStringLiteral("<style type=\"text/css\">.main {min-height: 760px;} #mainMenu {color: #FFFFFF} "
                       "#mainMenu a:active, #mainMenu a:visited, #mainMenu a:link {color: #FFFFFF}</style>"));
    const QString images = helpFile(QStringLiteral("images/"));
    const QString language = AppProps::getShortLanguageAbbrev().toLower();
    QStringList head;
    head << QStringLiteral("<!--[if lt IE 7]><style type=\"text/css\">#container {height: 670px;} "
                           ".dominolist .domino {background-image: url(%1domino6.jpg);} "
                           ".dominolist .deletebutton {background-image: url(%1domino6-delete.jpg);}</style>"
                           "<![endif]-->")
                .arg(images);
    // The pages' scripts navigate to the site the settings name; zav.js reads it from here.
    head << QStringLiteral("<script type=\"text/javascript\">var zavSite = %1;</script>")
                .arg(scriptString(siteAddress(QString())));
    // Comes after the zavSite line, so the variable is already set when zav.js runs.
    head << QStringLiteral("<script type=\"text/javascript\" src=\"%1\"></script>")
                .arg(html(helpFile(QStringLiteral("css/zav.js"))));
    head << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />");
    head << QStringLiteral("</head>") << QStringLiteral("<body>") << QStringLiteral("<div class=\"header\">");
    head << QStringLiteral("<div id=\"zavLogo\"><a href=\"index.html\"><img src=\"%1BannerLeft.jpg\" "
                           "alt=\"Home\" /></a></div>")
                .arg(html(images));
    // Both values go in with a single arg call. An encoded address may contain %20, which a
    // second, chained arg would take for a place marker.
    head << QStringLiteral("<div id=\"hotButton\"><a href=\"%1\"><img src=\"%2ButtonDownload.jpg\" "
                           "alt=\"Download\" title=\"Download\" /></a></div>")
                .arg(html(siteAddress(language + QStringLiteral("/download.html"))), html(images));
    Add(head.join(kCrLf));
    Add(QStringLiteral("<div id=\"mainMenu\">"));
    menuItem("Home", QStringLiteral("index.php?view=client"));
    menuItem("Sound effects", QStringLiteral("listsounds.php?view=client"));
    menuItem("Skins", QStringLiteral("listskins.php?view=client"));
    Add(QStringLiteral("</div>"));
    // Closes the header div opened above, so the page's own content starts directly in the body.
    Add(QStringLiteral("</div>") + kCrLf);
}

// Takes the English text untranslated; tr() translates and escapes it here.
void HtmlWriter::menuItem(const char* text, const QString& pathAndQuery)
{
    Add(QStringLiteral("<div class=\"menuItem\"><a href=\"%1\">%2</a></div>")
            .arg(html(siteAddress(pathAndQuery)), tr(text)));
}

void HtmlWriter::leftMenuSkins()
{
    Add(QStringLiteral("<div class=\"leftMenu\">"));
    menuItem("Web skins", QStringLiteral("listskins.php?view=client"));
    menuItem("Local skins", QStringLiteral("selectcommand.php?cmd=localskins"));
    menuItem("Create a new skin", QStringLiteral("createskin.php?view=client"));
    Add(QStringLiteral("</div>"));
}

void HtmlWriter::leftMenuSounds()
{
    Add(QStringLiteral("<div class=\"leftMenu\">"));
    menuItem("Web sounds", QStringLiteral("listsounds.php?view=client"));
    menuItem("Local sounds", QStringLiteral("selectcommand.php?cmd=localsounds"));
    menuItem("Select file", QStringLiteral("selectcommand.php?cmd=selectsoundfile"));
    menuItem("Import a sound", QStringLiteral("selectcommand.php?cmd=importsound"));
    Add(QStringLiteral("</div>"));
}

void HtmlWriter::footer()
{
    // With lmNone no menu is added, which leaves a page free to place one itself before calling
    // footer().
    if (fLeftMenuType == TLeftMenuType::lmSkin)
        leftMenuSkins();
    else if (fLeftMenuType == TLeftMenuType::lmSound)
        leftMenuSounds();
    // The second closing div belongs to the container that the page's content opened.
    Add(QStringLiteral("<div id=\"footer\"><p>%1 <a href=\"%2\">%3</a></p></div></div>")
            .arg(html(fLocalHeader) + QStringLiteral(":"),
                html(siteAddress(QStringLiteral("index.php?view=client"))),
                tr("More on the Tellora web site")));
    // The banner goes in as markup, unescaped, so whoever sets it has to escape any plain text in
    // it.
    if (!fBanner.isEmpty())
        Add(fBanner);
    Add(QStringLiteral("</body></html>"));
}

// QSaveFile writes to a temporary file, so an existing page stays as it was until the commit. A
// failed open and a failed commit both end in the one throw, with the reason added.
void HtmlWriter::saveToFile(const QString& path) const
{
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        // The result is not tested here because QSaveFile remembers a write error and refuses the
        // commit.
        file.write(text().toUtf8());
        if (platform::files::commitWhole(file, &reason))
            return;
    }
    throw EInOutError(translate("Unable to write file ") + path + QStringLiteral(": ") + reason);
}

IFileInfoPtr HtmlWriter::buildPageSkinCreate()
{
    HtmlWriter page(translate("How to create a new skin"));
    page.header();
    page.Add(QStringLiteral("<div id=\"container\"><div class=\"main\"><div class=\"section\">"));
    page.Add(QStringLiteral("<h2>") + tr("Create a new skin") + QStringLiteral("</h2>")
        + QStringLiteral("<p>")
        + tr("To create a new skin, follow the two steps shown below. The first step launches an applet in "
             "your default web browser. ")
        + QStringLiteral(" ")
        + tr("You can provide a foto or image to this applet and then transform it into a skin")
        + QStringLiteral(" ")
        + tr("When you are finished with the applet, return to this screen and click on activate new skin. ")
        + QStringLiteral("</p>"));
    page.Add(QStringLiteral("<p><a href=\"%1\">1. %2 (%3)</a></p>")
                 .arg(html(siteAddress(QStringLiteral("selectcommand.php?cmd=startapplet"))),
                     tr("Launch the applet"), tr("external")));
    page.Add(QStringLiteral("<p><a href=\"%1\">2. %2</a></p><p>&nbsp;</p>")
                 .arg(html(siteAddress(QStringLiteral("selectcommand.php?cmd=readskinid"))),
                     tr("Activate new skin.")));
    // Closes the section and main divs but leaves the container open for footer().
    page.Add(QStringLiteral("</div></div><div class=\"mainBottom\"></div>"));
    // LeftMenuType is still lmNone on this page, so footer() does not add the menu a second time.
    page.leftMenuSkins();
    page.footer();
    const IFileInfoPtr file = FileInfo::create(
        ZavSkinProvider::getInstance().SkinDir()->FullName() + QStringLiteral("/skincreate.html"));
    // Replaces the page of an earlier call. If writing fails, the exception reaches the caller and
    // no file is returned.
    page.saveToFile(file->FullName());
    return file;
}

} // namespace tellora
