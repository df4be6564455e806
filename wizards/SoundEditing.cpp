/*
 * Holds what the sound editing steps share: the sound being edited, clip preview, buttons and
 * error labels, and the choice of an export file. Preview goes through the one SoundMgr, whose
 * finish listener is set on start and cleared on stop. Clicks and delayed calls run inside
 * reportFailures, and they are tied to the step or context object, so they end with it. The export
 * functions only settle a target file; they write no sound.
 */
#include "wizards/SoundEditing.h"

#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/TGlob.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ReportFailures.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/ISoundTrackList.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/StepControls.h"
#include "wizards/WizardManager.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace tellora {

namespace {

// These numbers count from 1 and follow the order of the dialog's filters; kExtensions is indexed
// with the number less one. A new format has to go into all three places in the same order.
constexpr int kWmaFilter = 1;
constexpr int kWavFilter = 2;
constexpr int kMp3Filter = 3;

const char* const kExtensions[] = { ".wma", ".wav", ".mp3" };

bool hasExtension(const IFileInfoPtr& file, const char* ext)
{
    return file && file->Extension().compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}

} // namespace

// Only the first sound of the manager's list is edited; null when there is no list or it is empty.
ISoundTrackPtr editedSound(const WizardManager& mgr)
{
    const ISoundTrackListPtr sounds = mgr.Sounds();
    return sounds && sounds->Count() > 0 ? sounds->getItem(0) : nullptr;
}

void afterClipPlayerStop(QObject* context, std::function<void()> next)
{
    // The wait of 100 ms runs in the event loop, so the window keeps answering. If context is
    // destroyed meanwhile, next is never called.
    QTimer::singleShot(100, context, [next = std::move(next)] { reportFailures(next); });
}

void startClipPreview(QObject* context, const ISoundTrackPtr& sound, std::function<void()> finished)
{
    SoundMgr& mgr = SoundMgr::getInstance();
    // The manager may keep the listener longer than the step lives, so the listener checks this
    // guarded pointer before it calls finished.
    QPointer<QObject> alive(context);
    // Set before playback starts, so that even a very short clip finds its listener in place.
    mgr.setOnEasyPlaybackFinished([alive, finished = std::move(finished)](QObject*) {
        if (alive)
            finished();
    });
    mgr.easyPlayback(sound, true);
}

void stopClipPreview()
{
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        // Cleared before the stop, so that stopping cannot be taken for the clip's natural end and
        // call finished.
        mgr->setOnEasyPlaybackFinished({});
        mgr->stopEasyPlayback();
    }
}

QPushButton* addStepButton(QWidget* step, const char* name, const QRect& place, std::function<void()> click)
{
    QPushButton* button = makeStepButton(step, name, place);
    // With step as the receiver, the connection is dropped when the step is destroyed.
    QObject::connect(
        button, &QPushButton::clicked, step, [click = std::move(click)] { reportFailures(click); });
    return button;
}

namespace {
constexpr int kErrorInfoHeight = 33;
} // namespace

// Both labels are children of step, which deletes them; the returned struct only points to them.
// They start hidden, because the empty message passed at the end hides them.
ErrorLabels addErrorLabels(QWidget* step)
{
    ErrorLabels labels { new QLabel(step), new QLabel(step) };
    labels.title->setObjectName(QStringLiteral("lblErrorTitle"));
    labels.title->setGeometry(40, 280, 385, 17);
    QFont title = labels.title->font();
    title.setBold(true);
    title.setPixelSize(16);
    labels.title->setFont(title);
    QPalette red = labels.title->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    labels.title->setPalette(red);
    labels.title->setText(translate("Error"));
    labels.info->setObjectName(QStringLiteral("lblErrorInfo"));
    labels.info->setGeometry(40, 312, 377, kErrorInfoHeight);
    labels.info->setWordWrap(true);
    labels.info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    showErrorLabels(labels, QString());
    return labels;
}

void showErrorLabels(const ErrorLabels& labels, const QString& message)
{
    // The text has to be set before the height is measured, since heightForWidth works on the
    // current text. A short message later brings the label back to kErrorInfoHeight.
    labels.info->setText(message);
    // A reason that needs more lines than the place has gets them rather than being cut off.
    labels.info->resize(
        labels.info->width(), std::max(kErrorInfoHeight, labels.info->heightForWidth(labels.info->width())));
    labels.title->setVisible(!message.isEmpty());
    labels.info->setVisible(!message.isEmpty());
}

QString editResultUnwritable(const ISoundTrackPtr& sound)
{
    const IHeaderEditorPtr editor = sound ? sound->getHeaderEditor() : nullptr;
    // An empty answer means nothing stands in the way, which includes having no sound or no header
    // editor. The encoder is asked about last, as that looks at the disk and may load a library.
    if (!editor || editor->getAudioFormat(sound) != tafMp3 || !lameEncoderMissing())
        return {};
    return translate("This sound is an MP3 file, and the LAME MP3 encoder is not installed: the edited "
                     "sound cannot be written. Install the encoder, then edit the sound again.");
}

ISoundTrackPtr soundOverFile(const IFileInfoPtr& file)
{
    // The factory is found by this string, so the two must be changed together.
    return SoundTrackFactory::byName(QStringLiteral("FixedFileSoundTrackFactory"))
        ->newSoundTrack(TGlob {}, file, nullptr);
}

QString withExportExtension(const QString& name, int filterIndex)
{
    // An index that matches no filter leaves the name as typed.
    if (filterIndex < kWmaFilter || filterIndex > kMp3Filter)
        return name;
    const QLatin1String ext(kExtensions[filterIndex - 1]);
    // The extension is added, never swapped: with filter 3 "song" becomes "song.mp3", "song.MP3"
    // stays, and "song.wav" becomes "song.wav.mp3".
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

// Null means there is nothing to export to: no sound or file, a cancelled dialog, or a refused
// replacement.
IFileInfoPtr askSoundExportTarget(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file)
        return nullptr;
    const IDirectoryInfoPtr desktop = SystemInfo::getSpecialFolder(0);
    // A sound that is already MP3 gets the MP3 filter even without an encoder. The preset below
    // relies on this, because index 3 exists only when the third filter was added.
    const bool mp3Offered = !lameEncoderMissing() || hasExtension(file, ".mp3");
    QStringList filters { QStringLiteral("wma (*.wma)"), QStringLiteral("wav (*.wav)") };
    if (mp3Offered)
        filters << QStringLiteral("mp3 (*.mp3)");
    int filterIndex = kWmaFilter;
    if (hasExtension(file, ".mp3"))
        filterIndex = kMp3Filter;
    else if (hasExtension(file, ".wav"))
        filterIndex = kWavFilter;
    // Without a desktop folder the dialog starts in the user's home.
    const QString folder = desktop ? desktop->FullName() : QDir::homePath();
    const QString chosen
        = UserDialogs::instance()->askSaveFileNameFiltered(QString(), filters.join(QStringLiteral(";;")),
            folder + QLatin1Char('/') + file->nameWithoutZavExtension(), filterIndex);
    if (chosen.isEmpty())
        return nullptr;
    const IFileInfoPtr target = FileInfo::create(withExportExtension(chosen, filterIndex));
    // Asked here because the extension may have been added after the dialog closed: typing "song"
    // can end at an existing "song.wma" that the dialog was never given. No is the preset answer,
    // and anything but Yes gives up the export.
    if (target->Exists()) {
        const QString question = target->Name() + QLatin1Char(' ') + translate("already exists. ")
            + QStringLiteral("\r\n") + translate("Do you want to replace the file?");
        if (UserDialogs::instance()->askQuestion(
                MessageKind::Warning, question, { DialogButton::Yes, DialogButton::No }, DialogButton::No)
            != DialogButton::Yes)
            return nullptr;
    }
    return target;
}

} // namespace tellora
