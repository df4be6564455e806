/*
 * Collects what the review step needs for a mix: the second file, two levels, the loop flag and
 * the temporary WAV to write to. Each level has an edit and a slider that follow each other, with
 * fEditDrives breaking the circle; the edit is the one that counts, since Level1() and Level2()
 * parse its text. activate() tells a fresh visit from a return: coming from the review step it
 * keeps all settings and remembers that step, otherwise it reloads the sound and sets the
 * defaults. Continue then goes back to the remembered review step or activates one by name.
 */
#include "wizards/TStepMixSounds.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "wizards/TStepMixSoundReview.h"
#include "wizards/WizardManager.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace tellora {

namespace {

// In percent, and used twice: as the starting levels and as the fallback when an edit holds no
// integer.
constexpr int kDefaultLevel1 = 100;
constexpr int kDefaultLevel2 = 40;
// The sliders' range, in percent; a typed level outside it is taken at its nearer end, so the mix
// never uses a level the sliders could not show (a tenfold one clips, a negative one inverts).
constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 300;

// Blanks around the number are ignored. "450" gives 300 and "-20" gives 0, while "", "x", "12.5"
// and a number too large for an int fail to parse and give the fallback.
int levelIn(const QLineEdit* edit, int fallback)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::clamp(value, kMinLevel, kMaxLevel) : fallback;
}

} // namespace

TStepMixSounds::~TStepMixSounds() = default;

void TStepMixSounds::addComponents()
{
    TwoSoundsStep::addComponents();
    const auto label = [this](const char* name, const QPoint& at) {
        auto* result = new QLabel(this);
        result->setObjectName(QLatin1String(name));
        result->move(at);
        return result;
    };
    lblLevels = label("lblLevels", QPoint(24, 174));
    QFont bold = lblLevels->font();
    bold.setBold(true);
    lblLevels->setFont(bold);
    lblLevelSource = label("lblLevelSource", QPoint(24, 193));
    lblLevelOverlay = label("lblLevelOverlay", QPoint(24, 244));
    const auto edit = [this](const char* name, int top) {
        auto* result = new QLineEdit(this);
        result->setObjectName(QLatin1String(name));
        result->setGeometry(88, top, 41, 21);
        result->setAlignment(Qt::AlignRight);
        return result;
    };
    const auto slider = [this](const char* name, int top) {
        auto* result = new QSlider(Qt::Horizontal, this);
        result->setObjectName(QLatin1String(name));
        result->setGeometry(152, top, 272, 45);
        result->setRange(kMinLevel, kMaxLevel);
        result->setTickInterval(20);
        result->setTickPosition(QSlider::TicksBelow);
        result->setPageStep(10);
        return result;
    };
    Edit1 = edit("Edit1", 190);
    TrackBar1 = slider("TrackBar1", 190);
    Edit2 = edit("Edit2", 241);
    TrackBar2 = slider("TrackBar2", 241);
    // Edit and slider are connected both ways. Dragging to 120 writes "120" into the edit, whose
    // signal sets the slider to 120 again; as the value is unchanged, QSlider emits nothing and
    // the exchange ends.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { editChanged(Edit1, TrackBar1, kDefaultLevel1); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { editChanged(Edit2, TrackBar2, kDefaultLevel2); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { sliderChanged(TrackBar1, Edit1); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this] { sliderChanged(TrackBar2, Edit2); });
    checkLoop = new QCheckBox(this);
    checkLoop->setObjectName(QStringLiteral("checkLoop"));
    checkLoop->setGeometry(88, 268, 97, 17);
    lblInfoText = new QLabel(this);
    lblInfoText->setObjectName(QStringLiteral("lblInfoText"));
    lblInfoText->setGeometry(24, 332, 400, 42);
    lblInfoText->setWordWrap(true);
    lblInfoText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TStepMixSounds::activate(TWizardStep* oldStep)
{
    fTitle = translate("Set mixer parameters");
    fButtonState = wbsContinueCancel;
    // Any step but the review, or none, counts as a fresh visit: levels typed earlier are replaced
    // and a new result file is chosen.
    if (!qobject_cast<TStepMixSoundReview*>(oldStep)) {
        fStepReview = nullptr;
        loadFirstSound();
        doLayout();
        initMixDefaults();
    } else {
        fStepReview = oldStep;
    }
    fMgr->display(this);
    // Asked after display(), so the file dialog opens over the finished step. Cancelling it leaves
    // the step without a second sound, and Continue then does nothing.
    if (!fSound2)
        chooseSecondFile();
}

void TStepMixSounds::doLayout()
{
    // Has to run first, because the level captions below copy the texts of lblFile1 and lblFile2.
    layoutSoundRows();
    lblLevels->setText(translate("Mixer levels"));
    lblLevels->adjustSize();
    lblLevelSource->setText(lblFile1->text());
    lblLevelSource->adjustSize();
    lblLevelOverlay->setText(lblFile2->text());
    lblLevelOverlay->adjustSize();
    checkLoop->setText(translate("Loop"));
    lblInfoText->setText(
        translate("When you continue, File1 and File2 will be mixed together. You can preview "
                  "the result and come back to change the levels until you are satisfied "
                  "with the result."));
}

QString TStepMixSounds::getPotentialSuccessorSteps()
{
    return QString();
}

void TStepMixSounds::initMixDefaults()
{
    TrackBar1->setValue(kDefaultLevel1);
    TrackBar2->setValue(kDefaultLevel2);
    // Setting the slider is not enough: one already at 100 emits no change, and an edit holding
    // "x" or "450" would keep its text.
    Edit1->setText(QString::number(kDefaultLevel1));
    Edit2->setText(QString::number(kDefaultLevel2));
    checkLoop->setChecked(true);
    fMixResult = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\Wav"), QStringLiteral("wavconv"), QStringLiteral(".wav"));
}

// The flag is up only during setValue(), which calls sliderChanged() directly. Typing "450" moves
// the slider to 300 while the edit still reads "450", and Level1() clamps it to 3.0.
void TStepMixSounds::editChanged(QLineEdit* edit, QSlider* slider, int fallback)
{
    fEditDrives = true;
    slider->setValue(levelIn(edit, fallback));
    fEditDrives = false;
}

void TStepMixSounds::sliderChanged(QSlider* slider, QLineEdit* edit)
{
    // While the user types, the text stays as typed ("" or "x" included); the mix reads the edit.
    if (!fEditDrives)
        edit->setText(QString::number(slider->value()));
}

bool TStepMixSounds::Loop() const
{
    return checkLoop->isChecked();
}

// Turns percent into a factor: "40" gives 0.4, and the result lies between 0.0 and 3.0.
double TStepMixSounds::Level1() const
{
    return levelIn(Edit1, kDefaultLevel1) / 100.0;
}

double TStepMixSounds::Level2() const
{
    return levelIn(Edit2, kDefaultLevel2) / 100.0;
}

void TStepMixSounds::chooseSecondFile()
{
    // The folder of the last import wins. If none is stored, the sound's own folder is used; if
    // the stored one is no longer a directory, the dialog gets an empty folder.
    QString folder = AppProps::getSoundFileImportDir();
    if (folder.isEmpty()) {
        const IFileInfoPtr file = fSound ? fSound->getClassification() : nullptr;
        folder = file ? file->Directory()->FullName() : QString();
    } else if (!QFileInfo(folder).isDir()) {
        folder.clear();
    }
    // Names are case-sensitive here: the capitals a Windows-made file may carry are listed too.
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(translate("Select audio file"),
        translate("Audio file") + QStringLiteral(" (*.mp3 *.wma *.wav *.MP3 *.WMA *.WAV)"), folder, false);
    if (chosen.isEmpty())
        return;
    const IFileInfoPtr file = FileInfo::create(chosen.constFirst());
    // Stored as soon as a file is chosen, so the next dialog starts there even if this mix is
    // cancelled.
    AppProps::setSoundFileImportDir(file->Directory()->FullName());
    setOverlaySound(file);
}

// The move to the review waits for the preview to stop and may run later, so the step's existence
// and its second sound are tested inside the callback.
void TStepMixSounds::onOkButtonClicked()
{
    QPointer<TStepMixSounds> self(this);
    stopPreviewThen([self] {
        if (!self || !self->fSound2)
            return;
        // fStepReview is a QPointer, so a review step destroyed in the meantime reads as null and
        // a new one is activated instead.
        if (self->fStepReview)
            self->fMgr->reactivate(self->fStepReview, self);
        else
            self->fMgr->activate(QStringLiteral("TStepMixSoundReview"), self);
    });
}

void TStepMixSounds::onCancelButtonClicked()
{
    // A preview of either file must not go on playing once the wizard is left.
    stopPreview();
    TWizardStep::onCancelButtonClicked();
}

} // namespace tellora
