/*
 * Shows how a preparation is getting on: a bar, a status line, counts of images and sounds, a byte
 * total and an error text. reset takes the totals from the manager and zeroes the counters, so it
 * has to run before the first progress message. Each message then goes through onWorkerProgress,
 * which adds its amount to the running counters and has show write them to the labels and the bar.
 * The widgets are children of the step, which frees them.
 */
#include "wizards/WorkerProgressPanel.h"

#include "common/Translation.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QProgressBar>

namespace tellora {

namespace {

QLabel* label(QWidget* parent, const char* name, QRect geometry, Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    // Vertical centring is added to whatever the caller asks for; a label that needs another
    // vertical position has to set its alignment again afterwards, as lblError does.
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QString countText(int done, int total)
{
    return QString::asprintf("%d [%d]", done, total);
}

} // namespace

WorkerProgressPanel::WorkerProgressPanel(QWidget* step, int top)
{
    pbProgress = new QProgressBar(step);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setGeometry(40, top, 500, 20);
    pbProgress->setTextVisible(false);
    lblStatus = label(step, "lblStatus", QRect(40, top + 28, 500, 18));
    lblImagesCaption = label(step, "lblImagesCaption", QRect(40, top + 62, 120, 18));
    lblImages = label(step, "lblImages", QRect(160, top + 62, 100, 18), Qt::AlignRight);
    lblSoundsCaption = label(step, "lblSoundsCaption", QRect(40, top + 84, 120, 18));
    lblSounds = label(step, "lblSounds", QRect(160, top + 84, 100, 18), Qt::AlignRight);
    lblBytesCaption = label(step, "lblBytesCaption", QRect(40, top + 106, 120, 18));
    lblBytes = label(step, "lblBytes", QRect(160, top + 106, 100, 18), Qt::AlignRight);
    lblError = label(step, "lblError", QRect(40, top + 140, 500, 80));
    lblError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblError->setWordWrap(true);
    QPalette red = lblError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblError->setPalette(red);
    lblError->hide();
}

void WorkerProgressPanel::reset(const WizardManager& mgr, bool soundsDone)
{
    const int audioFiles = mgr.getAudioFileCount();
    const int imageFiles = mgr.getImageFileCount();
    // With 3 images, 2 sounds and no movie the maximum is 3 + 2 + 4 = 9; a movie makes it 11. The
    // bar starts at 2, or at 4 when the sounds are already done.
    const int maximum = imageFiles + audioFiles + 4 + (mgr.ConvertToFlashMovie() ? 2 : 0);
    const int position = 2 + (soundsDone ? audioFiles : 0);
    fAudioFiles = audioFiles;
    fImageFiles = imageFiles;
    numImages = numAudio = numSteps = 0;
    sumBytes = 0;
    lblImagesCaption->setText(translate("Images"));
    lblSoundsCaption->setText(translate("Sounds"));
    lblBytesCaption->setText(translate("Bytes"));
    lblStatus->clear();
    lblSounds->setText(countText(0, audioFiles));
    lblImages->setText(countText(0, imageFiles));
    lblBytes->setText(QStringLiteral("0"));
    pbProgress->setMaximum(maximum);
    pbProgress->setValue(position);
    lblError->hide();
}

void WorkerProgressPanel::onWorkerProgress(const WindowMessageEvent& msg)
{
    const int amount = static_cast<int>(msg.LParam());
    // Kinds 0 and 1 count an item and also move the bar, kind 2 moves the bar alone, and kind 3
    // adds bytes without moving it. One message each of kinds 0, 1 and 2 with amount 1 gives
    // numSteps 3. An unknown kind changes no counter.
    switch (msg.WParam()) {
    case 0:
        numImages += amount;
        numSteps += amount;
        break;
    case 1:
        numAudio += amount;
        numSteps += amount;
        break;
    case 2:
        numSteps += amount;
        break;
    case 3:
        sumBytes += amount;
        break;
    default:
        break;
    }
    show();
}

void WorkerProgressPanel::show()
{
    // Not translated, as the worker's own words.
    lblStatus->setText(QStringLiteral("Preparing images"));
    lblSounds->setText(countText(numAudio, fAudioFiles));
    lblImages->setText(countText(numImages, fImageFiles));
    // Until bytes have been reported the label keeps the "0" that reset wrote.
    if (sumBytes > 0)
        lblBytes->setText(bytesText(sumBytes));
    pbProgress->setValue(numSteps);
}

QString WorkerProgressPanel::bytesText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes);
    // Whole division drops the remainder: 1023 shows as "1023", 1024 as "1 kb" and 2047 still as
    // "1 kb".
    return QString::number(bytes / 1024) + QStringLiteral(" kb");
}

void WorkerProgressPanel::setStatus(const QString& text)
{
    lblStatus->setText(text);
}

// Moves the bar without touching numSteps, so the next progress message puts it back to the
// counted steps.
void WorkerProgressPanel::setPosition(int position)
{
    pbProgress->setValue(position);
}

// The error text stays visible until the next reset; a later progress message replaces the status
// line but does not hide it.
void WorkerProgressPanel::showError(const QString& msg)
{
    lblStatus->setText(translate("Error"));
    lblError->setText(msg);
    lblError->show();
}

// reset rewrites the texts but not the visibility, so the choice lasts across preparations.
void WorkerProgressPanel::setBytesVisible(bool visible)
{
    lblBytesCaption->setVisible(visible);
    lblBytes->setVisible(visible);
}

} // namespace tellora
