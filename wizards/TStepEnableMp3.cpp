/*
 * Brings the user to a working MP3 encoder library by one of two routes, both ending in
 * useEncoder(). A chosen file is checked on a pool thread, and the result comes back to the step;
 * the desktop's installer is asked through a child process, whose end leads to onDownloadDone().
 * fChecking and fLoader tell which wait is running, and fChoice numbers the choices so that a late
 * result can be told from the current one. The step leaves by going back to the step named in
 * fPreviousStep, or by closing the wizard if there is none.
 */
#include "wizards/TStepEnableMp3.h"

#include "common/AppProps.h"
#include "common/DeliveredTask.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ReportFailures.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/StepErrorLabel.h"
#include "wizards/WizardManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace tellora {

namespace {

// The notices stand as the publisher wrote them; they are not taken from the catalogue.
const char* const kEnglishNotice[] = {
    "You need the free and open source MP3 encoder LAME to record MP3 files with  ",
    "Tellora. Several companies including Thompson and Fraunhofer hold ",
    "patents related to MP3. Many patents related to MP3 have expired in the past ",
    "years but there is significant legal uncertainty as to whether the LAME encoder  ",
    "violates any of the remaining patents. ",
    "Therefore use of the MP3 encoder may be against the law in your country and we ",
    "can not distribute the LAME encoder with Tellora. However if you have ",
    "acquired a license for MP3 encoding from the patent holders or if the patents ",
    "have expired in your country you can activate an existing LAME encoder on your ",
    "system or download the free LAME encoder from the internet. ",
};
const char* const kEnglishConfirmation[] = {
    "I have acquired a license to use an MP3 encoder on this system or my ",
    "use of the LAME encoder does not violate intellectual property rights in ",
    "my country.",
};

// One translated pair of texts, held as UTF-8. Unlike the English arrays these are not cut into
// display lines, so the memo wraps them.
struct LegalText {
    const char* language;
    const char* notice; // "\n" where the notice breaks its line
    const char* confirmation;
};

// The language has to equal currentLanguage() exactly: "fr_CA" does not match "fr_FR" and gets the
// English texts.
const LegalText kLegalTexts[] = {
    { "de_DE",
        "Um MP3 Dateien aufzunehmen benötigen Sie den kostenlosen, Open-Source MP3 Enkoder LAME. Mehrere "
        "Firmen - "
        "u.a. Thompson und Fraunhofer - besitzen MP3-Patente. "
        "Viele MP3-Patente sind zwar in den letzten Jahren ausgelaufen, aber es besteht weiterhin erhebliche "
        "rechtliche Unsicherheit darüber, ob der LAME Enkoder Patente verletzt. \n"
        "Der Einsatz des LAME MP3 Enkoders könnte daher in Ihrem Land gesetzeswidrig sein. Wir können "
        "deshalb den "
        "LAME Enkoder nicht mit Tellora ausliefern. "
        "Sofern Sie aber eine Lizenz für die Nutzung eines MP3 Enkoders von den Eigentümern der Patente "
        "erworben "
        "haben oder falls die MP3 Patente "
        "in Ihrem Land bereits ausgelaufen sind, können Sie einen auf Ihrem PC vorhandenen LAME Enkoder für "
        "die "
        "Nutzung mit Tellora aktivieren oder den kostenlosen LAME Enkoder aus dem Internet herunterladen.",
        "Ich besitze eine Lizenz um einen MP3 Enkoder auf diesem Computer zu nutzen bzw. in meinem Land "
        "verletzt die "
        "Nutzung des LAME Enkoders keine Urheberrechte Dritter. " },
    { "fr_FR",
        "Pour enregistrer des fichiers MP3 vous avez besoin de ce logiciel gratuit: Open Source Encoder MP3 "
        "LAME. "
        "Plusieurs entreprises dont Thompson et Fraunhofer possèdent des brevets MP3. "
        "Malgré le fait que de nombreux brevets MP3 ont expiré ces derniers années, il reste une grande "
        "incertitude "
        "juridique si l'encodeur LAME viole des droits de brevets. \n"
        "L'utilistion de l'encodeur LAME pourrait donc être illégal dans votre pays. C'est la raison pour "
        "laquelle "
        "nous ne pouvons pas livrer l'encodeur LAME MP3 avec Tellora. "
        "Si vous avez cependant acheté une licence pour l'utilisation d'un encodeur MP3 ou si les brevets "
        "MP3 ont "
        "déjà expirés dans votre pays, "
        "vous pouvez activer un encodeur LAME existant sur votre PC pour Tellora. Ou vous pouvez télécharger "
        "un "
        "encodeur LAME gratuitement de l'internet.",
        "Je possède une licence pour utiliser un encodeur MP3 sur cet ordinateur ou dans mon pays "
        "l'utilisation de "
        "l'encodeur LAME ne viole pas de droits d'auteurs." },
    { "es_ES",
        "Para grabar archivos MP3 con Tellora Usted necesita el codificador MP3 libre y de fuente abierta "
        "LAME. "
        "Varias empresas como Thompson y Fraunhofer tienen patentes relacionadas con MP3. Muchas patentes "
        "relacionadas con MP3 han expirado en los años pasados, "
        "pero hay incertidumbre legal significativa en cuanto a si el codificador LAME viola cualquiera de "
        "las "
        "patentes restantes.\n\n"
        "Por lo tanto el uso del codificador MP3 puede ser contra la ley en su país y no podemos distribuir "
        "el "
        "codificador con Tellora. "
        "Sin embargo, si ha comprado una licencia para codificación de MP3 de los titulares de las patentes "
        "o si las "
        "patentes han expirado en su país, "
        "puede activar un codificador LAME en su sistema o se puede descargar gratis LAME encoder desde "
        "internet.",
        "He adquirido una licencia para utilizar un codificador de MP3 en este sistema o mi uso del "
        "codificador no "
        "viola los derechos de propiedad intelectual en mi país." },
};

// Each array element becomes one display line. The array's length is deduced, so a line can be
// added to a notice without changing a count.
template <std::size_t N> QString lines(const char* const (&texts)[N])
{
    QStringList joined;
    for (const char* text : texts)
        joined << QString::fromUtf8(text);
    return joined.join(QLatin1Char('\n'));
}

// Makes a text field that behaves like a label: it cannot be edited or focused. Long text can
// still be scrolled vertically, while sideways scrolling is off because lines either fit or wrap.
QPlainTextEdit* memoAt(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setGeometry(left, top, width, height);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setBackgroundRole(QPalette::Window);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

// The English notices break their lines themselves, for a narrower font than the desktop's:
// the memo's font shrinks (to 7 points at the least) until its longest line fits unwrapped.
void showText(QPlainTextEdit* memo, const QString& text, bool hardLines)
{
    // Starts from the parent's font and not from the memo's own, so that repeated layouts do not
    // shrink an already reduced font further.
    QFont font = memo->parentWidget()->font();
    // A font defined in pixels reports a point size of -1; QFontInfo supplies the real size, which
    // the loop below needs for its comparison and its steps.
    font.setPointSizeF(QFontInfo(font).pointSizeF());
    // The usable width is the memo's width less both document margins and a reserve of 20 pixels.
    // With Qt's default margin of 4, the 401 pixels of Memo1 leave 401 - 8 - 20 = 373.
    const int room = memo->width() - 2 * static_cast<int>(memo->document()->documentMargin()) - 20;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Tries sizes in half-point steps. Starting at 10 points it measures 10, 9.5 and so on down to
    // 7.5; if that is still too wide, 7 is taken without measuring. Texts without hard lines skip
    // the loop and keep the full size.
    while (hardLines && font.pointSizeF() > 7) {
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
        if (widest <= room)
            break;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    memo->setFont(font);
    memo->setPlainText(text);
}

// The button starts disabled; checkAcceptClick() enables it once the confirmation is ticked.
QPushButton* buttonAt(QWidget* parent, const char* name, int top)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(47, top, 266, 25);
    button->setEnabled(false);
    return button;
}

} // namespace

TStepEnableMp3::~TStepEnableMp3()
{
    // An installer still asked when the window goes is left to finish on its own: the process
    // leaves the step (a child would be killed with it) and frees itself once it ends.
    if (fLoader) {
        // The connections go first, because their lambdas would otherwise call onDownloadDone() on
        // a step that is being destroyed.
        fLoader->disconnect(this);
        // A process that is no longer running stays a child of the step and is deleted with it.
        if (fLoader->state() != QProcess::NotRunning) {
            fLoader->setParent(nullptr);
            QObject::connect(fLoader, &QProcess::finished, fLoader, &QObject::deleteLater);
        }
    }
}

// Both routes use this name: the installer is asked for the package, and the check of a chosen
// file receives it as well.
QString TStepEnableMp3::encoderPackage()
{
    return QStringLiteral("libmp3lame0");
}

void TStepEnableMp3::addComponents()
{
    Memo1 = memoAt(this, "Memo1", 16, 16, 401, 177);
    checkAccept = new QCheckBox(this);
    checkAccept->setObjectName(QStringLiteral("checkAccept"));
    // The check box carries no text of its own; Memo2, placed beside it, shows the statement that
    // the tick confirms.
    checkAccept->setGeometry(16, 207, 33, 17);
    connect(
        checkAccept, &QCheckBox::toggled, this, [this] { reportFailures([this] { checkAcceptClick(); }); });
    Memo2 = memoAt(this, "Memo2", 47, 206, 354, 65);

    btnActivate = buttonAt(this, "btnActivate", 287);
    connect(
        btnActivate, &QPushButton::clicked, this, [this] { reportFailures([this] { btnActivateClick(); }); });
    btnDownload = buttonAt(this, "btnDownload", 337);
    connect(
        btnDownload, &QPushButton::clicked, this, [this] { reportFailures([this] { btnDownloadClick(); }); });

    progress1 = new QProgressBar(this);
    progress1->setObjectName(QStringLiteral("progress1"));
    progress1->setGeometry(47, 336, 266, 17);
    // The range only paces the animation and measures no real progress: at one step every 250 ms,
    // a sweep of eight steps takes about two seconds.
    progress1->setRange(0, 8);
    progress1->setTextVisible(false);
    progress1->hide();

    lblError = new QLabel(QStringLiteral("Error downloading LAME - Please download manually"), this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setGeometry(16, 336, 385, 13);
    lblError->setAlignment(Qt::AlignCenter);
    QFont bold = lblError->font();
    bold.setBold(true);
    lblError->setFont(bold);
    QPalette red = lblError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblError->setPalette(red);
    lblError->hide();
    // Why a chosen file is no encoder, across the step below the notices.
    lblChoice = makeStepErrorLabel(this, 0);
    lblChoice->setObjectName(QStringLiteral("lblChoice"));
    lblChoice->setGeometry(16, 366, 540, 44);

    // Runs only while the installer's call is awaited: btnDownloadClick() starts it, and
    // onDownloadDone() or endInstallerWait() stops it.
    fTicker = new QTimer(this);
    fTicker->setInterval(250);
    connect(fTicker, &QTimer::timeout, this, [this] { stepBar(); });
}

void TStepEnableMp3::activate(TWizardStep* oldStep)
{
    // The name is kept because the manager activates steps by name. An empty name means that no
    // step came before, and leaving then closes the wizard instead of going back.
    fPreviousStep = oldStep ? oldStep->className() : QString();
    TWizardStep::activate(oldStep);
}

void TStepEnableMp3::doLayout()
{
    fTitle = translate("Using MP3 with Tellora");
    fButtonState = wbsCancel;
    progress1->hide();
    btnActivate->show();
    btnDownload->show();
    btnActivate->setText(translate("Activate existing LAME encoder"));
    btnDownload->setText(translate("Download LAME encoder"));
    lblError->hide();
    lblChoice->hide();
    // Has to come before checkAcceptClick(), which reads fChecking: with a check still marked as
    // running, both buttons would stay locked on the fresh page.
    dropChoice();
    checkAcceptClick();
    showLegalText();
}

void TStepEnableMp3::showLegalText()
{
    QString notice = lines(kEnglishNotice);
    QString confirmation = lines(kEnglishConfirmation);
    // Tells showText() whether the line breaks are fixed. It stays true unless a translation is
    // found, because only the English arrays are broken by hand.
    bool english = true;
    const QString language = currentLanguage();
    for (const LegalText& text : kLegalTexts) {
        if (language == QLatin1String(text.language)) {
            notice = QString::fromUtf8(text.notice);
            confirmation = QString::fromUtf8(text.confirmation);
            english = false;
        }
    }
    showText(Memo1, notice, english);
    showText(Memo2, confirmation, english);
}

// Serves as the single place that decides whether the buttons are enabled. It is called when the
// tick changes and also whenever fChecking changes while the page stays open.
void TStepEnableMp3::checkAcceptClick()
{
    btnActivate->setEnabled(checkAccept->isChecked() && !fChecking);
    btnDownload->setEnabled(checkAccept->isChecked() && !fChecking);
}

void TStepEnableMp3::btnActivateClick()
{
    if (fChecking)
        return;
    lblError->hide();
    lblChoice->hide();
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(
        translate("Select LAME encoder") + QStringLiteral(" (%1)").arg(lameEncoderLibrary()->Name()),
        QStringLiteral("libtellora-lame (libtellora-lame*.so);;") + translate("All files")
            + QStringLiteral(" (*)"),
        libDirectory()->FullName(), false);
    if (chosen.isEmpty())
        return;
    // The file is read and loaded beside the window; the step waits with its buttons locked. A
    // choice the user left meanwhile (Cancel, another step) is dropped.
    const QString library = chosen.front();
    // The result handler keeps this number. If choice 3 is being checked and Cancel raises fChoice
    // to 4, the result for 3 no longer matches and is ignored.
    const int choice = ++fChoice;
    fChecking = true;
    checkAcceptClick();
    // The first lambda runs on the pool, so it holds its own copy of the path and uses no member
    // of the step; widgets and fields are touched only in the second one.
    runAndDeliver<QString>(
        *QThreadPool::globalInstance(), this,
        [library] { return whyNoMp3Encoder(library, encoderPackage()); },
        [this, library, choice](const QString& why) {
            // An outdated result must leave fChecking alone as well, since the flag may by now
            // belong to a newer check.
            if (choice != fChoice)
                return;
            fChecking = false;
            checkAcceptClick();
            if (why.isEmpty()) {
                useEncoder(library);
                return;
            }
            // The setting and the preference stay as they were.
            lblChoice->setText(why);
            lblChoice->show();
            UserDialogs::instance()->beep();
        });
}

// Stores the library and the format, then leaves through the Cancel handler, because that holds
// the way back. Nothing is undone by this: the handler only drops pending work and changes the
// step.
void TStepEnableMp3::useEncoder(const QString& library)
{
    AppProps::setLameEncoderPath(FileInfo::create(library));
    AppProps::setPreferredAudioFormat(QStringLiteral("default"), tafMp3);
    onCancelButtonClicked();
}

void TStepEnableMp3::btnDownloadClick()
{
    // A second request would overwrite fLoader while the first call is still running, and a file
    // check under way could leave the step in the middle of an installation.
    if (fLoader || fChecking)
        return;
    lblError->hide();
    lblChoice->hide();
    btnActivate->hide();
    btnDownload->hide();
    progress1->setValue(0);
    progress1->show();
    fLoader = new QProcess(this);
    // PackageKit's session interface: the desktop asks the user and installs from the
    // distribution's signed archive.
    fLoader->setProgram(QStringLiteral("gdbus"));
    // The timeout is in seconds, so the call may wait an hour for the user. The package list is
    // written in gdbus's text form for an array of strings and becomes ['libmp3lame0'].
    fLoader->setArguments({ QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"),
        QStringLiteral("3600"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.PackageKit"),
        QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/PackageKit"),
        QStringLiteral("--method"), QStringLiteral("org.freedesktop.PackageKit.Modify.InstallPackageNames"),
        QStringLiteral("0"), QStringLiteral("['%1']").arg(encoderPackage()),
        QStringLiteral("hide-finished") });
    // finished() is also emitted after a crash, where the exit code means nothing, so success
    // needs a normal exit as well as code 0.
    connect(fLoader, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        reportFailures([&] { onDownloadDone(status == QProcess::NormalExit && exitCode == 0); });
    });
    // A process that fails to start never emits finished(), so this case is reported here. Other
    // errors are left out: a crash, for one, is followed by finished() and would be reported
    // twice.
    connect(fLoader, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            reportFailures([this] { onDownloadDone(false); });
    });
    fTicker->start();
    // Started only after both connections exist, so that an immediate failure to start is not
    // missed.
    fLoader->start();
}

void TStepEnableMp3::onProgress(WindowMessageEvent&)
{
    stepBar();
}

// Moves the bar by one and wraps to 1, not 0, so that it never looks empty while running: 7
// becomes 8, and 8 becomes 1.
void TStepEnableMp3::stepBar()
{
    const int next = progress1->value() + 1;
    progress1->setValue(next > progress1->maximum() ? 1 : next);
}

void TStepEnableMp3::onDownloadDone(bool installerSucceeded)
{
    if (!fLoader)
        return;
    // This runs inside a signal of the process itself, so the object may only be deleted later.
    // The pointer is cleared at once, because useEncoder() goes through the Cancel handler, which
    // would otherwise try to end a wait that is already over.
    fLoader->deleteLater();
    fLoader = nullptr;
    fTicker->stop();
    stepBar();
    progress1->hide();
    btnActivate->show();
    // The installer's success alone is not enough; the library must also load before it becomes
    // the setting.
    if (installerSucceeded && libmp3lameLoads()) {
        btnDownload->show();
        useEncoder(lameEncoderLibrary()->FullName());
        return;
    }
    // The error label takes the place of the download button, which stays hidden until the next
    // layout. Activating an existing file remains possible.
    btnDownload->hide();
    lblError->show();
}

void TStepEnableMp3::onOkButtonClicked()
{
    // Unlike Cancel, this button does not end a running installer call; it only beeps and stays on
    // the page.
    if (fLoader) {
        UserDialogs::instance()->beep();
        return;
    }
    if (fMgr->ProcessVariant() == wpGetLame || fPreviousStep.isEmpty())
        fMgr->finish();
    else
        fMgr->activate(fPreviousStep, this);
}

// The caller must have checked that fLoader is set, as it is used here without a test.
void TStepEnableMp3::endInstallerWait()
{
    QProcess* loader = fLoader;
    fLoader = nullptr;
    // Comes before kill(), which leads to a finished() signal. Arriving late, that signal could be
    // taken for the end of a newer installer call.
    loader->disconnect(this);
    fTicker->stop();
    progress1->hide();
    btnActivate->show();
    btnDownload->show();
    // Our call ends; whatever the desktop's installer was already asked it finishes on its own.
    loader->kill();
    loader->deleteLater();
}

// Does not stop the check on the pool; raising the number only makes its result outdated. Calling
// this with no check running is harmless.
void TStepEnableMp3::dropChoice()
{
    ++fChoice;
    fChecking = false;
}

void TStepEnableMp3::onCancelButtonClicked()
{
    // Done first, so that a check finishing after the step was left cannot change the settings or
    // switch steps again.
    dropChoice();
    // The installer's call may wait for the user's answer for up to an hour: Cancel ends that wait
    // and leaves the step as it always does.
    if (fLoader)
        endInstallerWait();
    if (fMgr->ProcessVariant() == wpGetLame || fPreviousStep.isEmpty())
        TWizardStep::onCancelButtonClicked();
    else
        fMgr->activate(fPreviousStep, this);
}

QString TStepEnableMp3::getPotentialSuccessorSteps()
{
    return QStringLiteral("?, TStepRecordOptions , TStepDiaryToEbook, (any previous step)");
}

} // namespace tellora
