// Draws the pictures the local catalogue pages show (the installation's help/images): the banner
// with the program's name, the download button and the backgrounds of a skin's tile. Run by the
// build; the pages name the files.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

// Ground of the banner and the button. Both are saved as JPEG, which has no transparency, so the
// button's rounded corners show this colour.
const QColor kNight(0x22, 0x31, 0x4a);

QImage banner()
{
    QImage image(220, 64, QImage::Format_RGB32);
    image.fill(kNight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred a little up and left of the upper ellipse, which puts the highlight off centre.
    // Beyond the radius of 26 the last colour goes on, so the foot of the lower ellipse, at y 58,
    // is plain grey.
    QRadialGradient head(QPointF(30, 26), 26);
    head.setColorAt(0, QColor(250, 250, 250));
    head.setColorAt(1, QColor(170, 175, 182));
    painter.setBrush(head);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(32, 28), 22, 22);
    painter.drawEllipse(QPointF(32, 44), 14, 14);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(64, 0, 156, 64), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tellora"));
    return image;
}

QImage button(const QString& text, QColor from, QColor to, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kNight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.setBrush(fill);
    painter.setPen(to.darker(130));
    // The half pixel puts the one-pixel outline on pixel centres: at width 140 it runs from 0.5 to
    // 139.5 and stays sharp and inside the picture.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Follows the height: 40 gives 18 pixels. Qt needs a size above zero, so the height must be at
    // least 6.
    font.setPixelSize(size.height() / 2 - 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return image;
}

QImage tile(bool withDelete)
{
    QImage image(130, 170, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, 170);
    fill.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    fill.setColorAt(1, QColor(0xe2, 0xe8, 0xf1));
    // A new QImage holds undefined pixels; this fill covers them all, so it has to come first.
    painter.fillRect(image.rect(), fill);
    painter.setPen(QColor(0xc3, 0xcc, 0xd9));
    // A one-pixel pen draws one pixel past the rectangle's size, hence the -1: the border lands on
    // column 129 and row 169.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    if (withDelete)
        painter.fillRect(QRect(8, 146, 50, 18), QColor(0xc0, 0x39, 0x2b));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the count because Qt takes its own options out of argc and argv; drawing text
    // needs it too.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: addin_pages_help_pictures <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    bool ok = banner().save(folder.filePath(QStringLiteral("BannerLeft.jpg")), "JPEG", 92);
    // Each save stands left of ok, so one failure does not skip the later pictures but still makes
    // the exit code 1.
    ok = button(
             QStringLiteral("Download"), QColor(0x6c, 0xb3, 0x3f), QColor(0x3f, 0x7d, 0x20), QSize(140, 40))
             .save(folder.filePath(QStringLiteral("ButtonDownload.jpg")), "JPEG", 92)
        && ok;
    ok = tile(false).save(folder.filePath(QStringLiteral("domino6.jpg")), "JPEG", 92) && ok;
    ok = tile(true).save(folder.filePath(QStringLiteral("domino6-delete.jpg")), "JPEG", 92) && ok;
    return ok ? 0 : 1;
}
