/*
 * Shows how far a download has got, from reports that may arrive on another thread. A report
 * leaves its numbers in atomics and posts a message without data; event() receives it in the
 * window, and updateProgressBar() turns the newest numbers into a range and position through
 * downloadBarRange(), which depends on its arguments alone. Cancelling travels the other way: the
 * button sets a flag that the next report hands back to its caller.
 */
#include "shell/TFoDownloadProgress.h"

#include "common/Translation.h"
#include "common/WindowMessageEvent.h"
#include "shell/DownloadMessages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

namespace tellora {

namespace {

constexpr int kUnknownSizeHeadroom = 100000;

// Caps instead of just casting: 3000000000 bytes become 2147483647, where a bare cast would give a
// negative position.
int toBarValue(quint32 value)
{
    return static_cast<int>(std::min<quint32>(value, std::numeric_limits<int>::max()));
}

// Tests against the limit before adding, because signed overflow is undefined; above 2147383647
// the result is the int maximum.
int headroomAbove(int progress)
{
    return progress > std::numeric_limits<int>::max() - kUnknownSizeHeadroom
        ? std::numeric_limits<int>::max()
        : progress + kUnknownSizeHeadroom;
}

} // namespace

DownloadBarRange downloadBarRange(
    bool advancedCalcProgress, int lastProgress, int lastMax, int currentMaximum)
{
    if (advancedCalcProgress)
        return { lastMax, lastProgress };
    // Without a size, 50000 bytes received give a maximum of 150000, so the bar stands at a third;
    // at 100000 bytes it stands at half.
    if (lastMax <= 0)
        return { headroomAbove(lastProgress), lastProgress };
    // A report of 50000 of 50000 on a bar whose maximum is 20000 gives 150000. A following 60000
    // of 60000 finds 150000 and keeps it, so the bar advances instead of looking full each time.
    if (lastMax == lastProgress)
        return { currentMaximum >= lastProgress ? currentMaximum : headroomAbove(lastProgress),
            lastProgress };
    return { lastMax, lastProgress };
}

TFoDownloadProgress::TFoDownloadProgress(QWidget* aOwner, const QString& aURL, const QString& aFile)
    : QWidget(aOwner,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowStaysOnTopHint)
    , fFile(aFile)
    , fUrl(aURL)
{
    setWindowTitle(QStringLiteral("Tellora - ") + translate("Processing..."));
    setFixedSize(341, 185);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(246, 223, 58));
    setPalette(pal);
    QFont formFont(QStringLiteral("DejaVu Sans"));
    formFont.setPointSize(8);
    setFont(formFont);

    lblFormTitle = new QLabel(translate("Downloading"), this);
    lblFormTitle->setObjectName(QStringLiteral("lblFormTitle"));
    QFont titleFont = formFont;
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    lblFormTitle->setFont(titleFont);
    lblFormTitle->move(16, 16);
    lblFormTitle->adjustSize();

    lblUrl = new QLabel(aURL, this);
    lblUrl->setObjectName(QStringLiteral("lblUrl"));
    lblUrl->setGeometry(16, 41, 289, 13);
    lblUrl->setTextFormat(Qt::PlainText);

    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setGeometry(32, 88, 273, 17);
    pbDownload->setTextVisible(false);
    pbDownload->setRange(0, fLastMax);
    pbDownload->setValue(0);

    btnCancel = new QPushButton(translate("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(120, 141, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Set before the handler runs, so a report arriving during the handler already answers
        // with a cancel.
        fCancel = true;
        if (fOnCancel)
            fOnCancel();
    });
}

TFoDownloadProgress::~TFoDownloadProgress() = default;

void TFoDownloadProgress::onDownloadProgress(QObject* sender, quint32 progress, quint32 progressMax,
    quint32 statusCode, const QString& statusText, bool& cancel)
{
    fLastProgress = toBarValue(progress);
    fLastMax = toBarValue(progressMax);
    cancel = fCancel;
    postWindowMessage(this, WM_DOWNLOAD_PROGRESS, 0, 0);
}

void TFoDownloadProgress::onDownloadStarted(QObject* sender)
{
    // Stores nothing: before the first report this tick shows the fields' initial values, 25 of
    // 100.
    postWindowMessage(this, WM_DOWNLOAD_PROGRESS, 0, 0);
}

bool TFoDownloadProgress::event(QEvent* e)
{
    if (e->type() == static_cast<QEvent::Type>(WM_DOWNLOAD_PROGRESS)) {
        updateProgressBar();
        return true;
    }
    return QWidget::event(e);
}

void TFoDownloadProgress::updateProgressBar()
{
    const DownloadBarRange range
        = downloadBarRange(fAdvancedCalcProgress, fLastProgress, fLastMax, pbDownload->maximum());
    // The bar ignores values outside its range: a position past the maximum shows a full bar.
    pbDownload->setRange(0, std::max(range.maximum, 0));
    pbDownload->setValue(std::clamp(range.position, 0, pbDownload->maximum()));
}

} // namespace tellora
