/*
 * Keeps a selected position in step with a list of sounds and runs the user's actions on the
 * selected one: play, record, delete, send, import and export. A change first goes through
 * SoundTrackList, then the selected index is adjusted, and then the listeners are told, so they
 * find the list already in its new state. Selecting a sound may also start it, so code that adds
 * one switches fAutoPlay off for that time. The exports share one path: check the source, ask for
 * the target, then write under runExport, which turns failures into a message and false.
 */
#include "sounds/AbstractPlaylist.h"

#include "common/AppProps.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/DefaultTitleRenderer.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/SoundTranscription.h"
#include "sounds/WizardLauncher.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstring>
#include <cxxabi.h>
#include <typeinfo>

// The threshold is warning, so the debug lines of this category stay silent until logging is
// configured for it.
Q_LOGGING_CATEGORY(lcAbstractPlayList, "tellora.AbstractPlayList", QtWarningMsg)

namespace tellora {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The save dialog's filters for files of ext (".wma"): "wma Files (*.wma);;All Files (*)".
QString exportFilters(const QString& ext)
{
    const QString all = translate("All Files") + QStringLiteral(" (*)");
    if (ext.isEmpty())
        return all;
    return ext.mid(1) + QLatin1Char(' ') + translate("Files") + QStringLiteral(" (*") + ext
        + QStringLiteral(")") + QStringLiteral(";;") + all;
}

// Steps shared by the exports: a null file throws, a missing one is reported.
bool exportableSource(const IFileInfoPtr& file1)
{
    // This throws outside runExport, so a null file reaches the caller as an exception, while a
    // missing file ends in a message and false.
    if (!file1)
        throw EInvalidPointer(translate("Nullpointer exception"));
    if (!file1->Exists()) {
        ErrorHandler::instance().error(
            translate("Unable to export because file does not exist: ") + kCrLf + file1->FullName());
        return false;
    }
    return true;
}

// The save dialog of the exports, opened in folder on initialName. The dialog does not ask
// about overwriting: the file written is the name chosen turned by toTarget, so the question is
// asked here about that file. Null for Cancel, either in the dialog or in the question.
IFileInfoPtr askExportTarget(const QString& folder, const QString& initialName, const QString& filterExt,
    const QString& defaultExt, const std::function<IFileInfoPtr(const IFileInfoPtr&)>& toTarget)
{
    const QString initial = folder + QLatin1Char('/') + initialName;
    const QString chosen = UserDialogs::instance()->askSaveFileName(
        translate("Export Dialog"), exportFilters(filterExt), initial, defaultExt, false);
    if (chosen.isEmpty())
        return nullptr;
    // The existence check has to use the converted name: toTarget may change the extension, and
    // the file at risk is then not the one picked in the dialog.
    IFileInfoPtr target = toTarget(FileInfo::create(chosen));
    if (target->Exists()) {
        const QString question
            = translate("%1 already exists.\nDo you want to replace it?").arg(target->FullName());
        // Only an explicit Yes goes on; any other answer is taken as a refusal, and No is the
        // preset button.
        if (UserDialogs::instance()->askQuestion(
                MessageKind::Warning, question, { DialogButton::Yes, DialogButton::No }, DialogButton::No)
            != DialogButton::Yes)
            return nullptr;
    }
    return target;
}

void reportExportFailure(const QString& message)
{
    ErrorHandler::instance().error(translate("Unable to export the file.") + QLatin1Char(' ') + kCrLf + kCrLf
        + translate("Error Message:") + QLatin1Char(' ') + message);
}

// Runs an export's writing step; its failures are reported and answer false.
bool runExport(const std::function<void()>& write)
{
    // Exception is handled first because its message is already a QString; the text of other
    // standard exceptions has to be decoded from the local 8-bit encoding.
    try {
        write();
        return true;
    } catch (const Exception& ex) {
        reportExportFailure(ex.message());
    } catch (const std::exception& ex) {
        reportExportFailure(QString::fromLocal8Bit(ex.what()));
    }
    return false;
}

} // namespace

AbstractPlaylist::AbstractPlaylist()
    : fTrayFactoryClassName(QStringLiteral("DirectoryListPageFactory"))
{
}

AbstractPlaylist::~AbstractPlaylist() = default;

// --- selection

void AbstractPlaylist::setSelectedIndex(int value)
{
    // Unless fAllowNull is set, the value is brought back into the list. With 3 entries, 5 becomes
    // 2 and -1 becomes 0; in an empty list any value becomes -1.
    bool corrected = false;
    if (!fAllowNull) {
        if (Count() == 0) {
            value = -1;
            corrected = true;
        } else if (value == -1) {
            value = 0;
            corrected = true;
        } else if (value >= Count()) {
            value = Count() - 1;
            corrected = true;
        }
    }
    const bool changed = value != fSelectedIndex;
    fSelectedIndex = value;
    // A corrected value fires even if the index ends up unchanged: with 3 entries and 2 selected,
    // asking for 5 gives 2 again and still tells the listeners. While fIgnoreItemChanges is set
    // the index changes silently.
    if ((changed || corrected) && !fIgnoreItemChanges)
        fireSelectedItemChange();
}

ISoundTrackPtr AbstractPlaylist::getSelectedItem()
{
    // The index can lie outside the list, as -1 does when nothing is selected, so the range is
    // checked here and callers test for null.
    if (fSelectedIndex < 0 || fSelectedIndex >= Count())
        return nullptr;
    return fList[fSelectedIndex];
}

void AbstractPlaylist::fireSelectedItemChange()
{
    qCDebug(lcAbstractPlayList) << "fireSelectedItemChange. Index=" << fSelectedIndex;
    // The header information is loaded before the listeners run, so they can already read it from
    // the sound.
    const ISoundTrackPtr sound = getSelectedItem();
    if (!SoundTrack::nilOrEmpty(sound))
        if (IHeaderEditorPtr editor = sound->getHeaderEditor())
            editor->loadHeaderInfo(sound, false);
    // The flag mutes only the listeners here. Callers that come directly, such as RemoveAt, still
    // get the header loaded and, with fAutoPlay on, the sound played.
    if (!fIgnoreItemChanges)
        fSelectedItemChangedHandler.fireListeners(this);
    // Private sounds are not started automatically. play looks up the selection again, so if a
    // listener has moved it, the newly selected sound is the one played.
    if (sound && fAutoPlay && !sound->isPrivate())
        play();
}

void AbstractPlaylist::fireContentChange()
{
    qCDebug(lcAbstractPlayList) << "fireContentChange. Count=" << Count();
    fContentChangedHandler.fireListeners(this);
}

// --- the list hooks

void AbstractPlaylist::onItemInserted(int index, const ISoundTrackPtr& item)
{
    SoundTrackList::onItemInserted(index, item);
    // Without a selection the first entry is selected, wherever the new one went, and that event
    // comes before the content event. If the index merely shifts, no selection event is fired,
    // because the sound is the same.
    if (fSelectedIndex < 0)
        setSelectedIndex(0);
    else if (fSelectedIndex >= index)
        // Past every entry inserted, so the same sound stays selected.
        fSelectedIndex += insertedCount();
    fireContentChange();
}

void AbstractPlaylist::RemoveAt(int index)
{
    SoundTrackList::RemoveAt(index);
    // This must be compared before the index is pulled back. Removing the last of 3 entries while
    // it is selected lowers the index from 2 to 1, which would no longer match.
    const bool selectedRemoved = index == fSelectedIndex;
    // When the selected entry goes, the index stays and so names the sound that moved up. At the
    // end of the list it falls back to the new last entry, and to -1 once the list is empty.
    if (fSelectedIndex >= Count())
        fSelectedIndex = Count() - 1;
    fireContentChange();
    if (selectedRemoved)
        fireSelectedItemChange();
}

void AbstractPlaylist::setItem(int index, const ISoundTrackPtr& item)
{
    SoundTrackList::setItem(index, item);
    // The index does not change, so setSelectedIndex would see nothing new; the event is fired
    // directly because another sound now stands at the selected position.
    if (index == fSelectedIndex)
        fireSelectedItemChange();
}

void AbstractPlaylist::move(int fromPos, int toPos)
{
    if (fromPos < 0 || toPos < 0 || fromPos >= Count() || toPos >= Count() || fromPos == toPos)
        return;
    // With 2 selected, moving an entry from 0 to 4 closes the gap below and gives 1, while moving
    // one from 4 to 0 pushes the selection up to 3. Moves that stay on one side of it change
    // nothing.
    SoundTrackList::move(fromPos, toPos);
    // The selected sound stays selected, also when another one moved across it.
    if (fromPos == fSelectedIndex)
        fSelectedIndex = toPos;
    else if (fromPos < fSelectedIndex && fSelectedIndex <= toPos)
        --fSelectedIndex;
    else if (toPos <= fSelectedIndex && fSelectedIndex < fromPos)
        ++fSelectedIndex;
}

void AbstractPlaylist::clear()
{
    // An empty list is left alone, so repeated calls fire no event. Otherwise the index is reset
    // directly, and the listeners hear of the content change only.
    if (Count() == 0)
        return;
    SoundTrackList::clear();
    fSelectedIndex = -1;
    fireContentChange();
}

// --- navigation

bool AbstractPlaylist::next()
{
    if (Count() == 0)
        return false;
    // Past the end the selection wraps to 0, unless fLinearIterations makes it stop. With 3
    // entries and 2 selected, the result is 0 or, when linear, 2 and false. A single entry wraps
    // onto itself and also answers false.
    int candidate = fSelectedIndex + 1;
    if (candidate >= Count())
        candidate = fLinearIterations ? fSelectedIndex : 0;
    if (candidate == fSelectedIndex)
        return false;
    setSelectedIndex(candidate);
    return true;
}

bool AbstractPlaylist::previous()
{
    if (Count() == 0)
        return false;
    // The mirror of next: before the first entry it goes to the last one or, when linear, stays
    // and answers false.
    int candidate = fSelectedIndex - 1;
    if (candidate < 0)
        candidate = fLinearIterations ? fSelectedIndex : Count() - 1;
    if (candidate == fSelectedIndex)
        return false;
    setSelectedIndex(candidate);
    return true;
}

bool AbstractPlaylist::first()
{
    if (Count() == 0 || fSelectedIndex == 0)
        return false;
    setSelectedIndex(0);
    return true;
}

bool AbstractPlaylist::last()
{
    if (Count() == 0 || fSelectedIndex == Count() - 1)
        return false;
    setSelectedIndex(Count() - 1);
    return true;
}

bool AbstractPlaylist::getNextEnabled()
{
    // This looks at the position only and not at wrapping, so it is false on the last entry even
    // when next would go on to the first.
    return Count() > 0 && fSelectedIndex < Count() - 1;
}

bool AbstractPlaylist::getPreviousEnabled()
{
    return Count() > 0 && fSelectedIndex > 0;
}

// --- actions

QString AbstractPlaylist::getHelpPage()
{
    // The live instance can be null, in which case the general page is the answer.
    SoundMgr* manager = SoundMgr::getLiveInstance();
    if (manager && manager->State() && manager->State()->isInTake())
        return QStringLiteral("record.html");
    return QStringLiteral("index.html");
}

void AbstractPlaylist::play()
{
    if (const ISoundTrackPtr sound = getSelectedItem())
        SoundMgr::getInstance().play(sound);
}

void AbstractPlaylist::doRecord(bool)
{
    if (!fRecordEnabled)
        return;
    SoundMgr& manager = SoundMgr::getInstance();
    // The format and author are filled in before the sound is added, so listeners never see a
    // half-prepared entry. addAndSelect keeps the still empty sound from being played, and the
    // recording starts only once it is selected.
    const ISoundTrackPtr sound
        = manager.getTrackFactory()->newSoundTrackForRecording(TGlob {}, nullptr, nullptr);
    const IFormatMgrPtr formats = getFormatMgr();
    formats->initializeFormatInfo(sound, formats->getDestinationFormat(QStringLiteral("default")));
    sound->setAuthor(AppProps::getDefaultAuthor());
    addAndSelect(sound);
    manager.doRecord(sound, false);
}

void AbstractPlaylist::deleteSelected()
{
    const ISoundTrackPtr sound = getSelectedItem();
    if (!fDeleteEnabled || !sound)
        return;
    // The file goes first and the row only after that has succeeded. On an EInOutError the method
    // reports it and leaves before RemoveAt and fOnDelete.
    try {
        sound->deleteSound();
    } catch (const EInOutError& ex) {
        // The file stays, and so does its row.
        ErrorHandler::instance().error(ex);
        return;
    }
    RemoveAt(fSelectedIndex);
    if (fOnDelete)
        fOnDelete(nullptr);
}

void AbstractPlaylist::deleteSoundFile()
{
    if (!fDeleteEnabled)
        return;
    const ISoundTrackPtr sound = getSelectedItem();
    if (sound && sound->getClassification()) {
        // Only the file is recycled here; the entry stays in the list. The reference to the file
        // is cleared only if recycling worked, so after a failure the sound still points to it.
        if (recycleOrReport(sound->getClassification()))
            sound->setClassification(nullptr);
    }
    fireSelectedItemChange();
}

void AbstractPlaylist::actionFailed(ActionType)
{
    // The selected sound is taken to be the one that failed, and its entry is dropped. The range
    // check keeps RemoveAt from being called with -1.
    if (fSelectedIndex >= 0 && fSelectedIndex < Count())
        RemoveAt(fSelectedIndex);
}

QString AbstractPlaylist::getClassName()
{
    // typeid on the object gives the class it really has, so a derived playlist answers its own
    // name. The part after the last "::" is kept: "tellora::AbstractPlaylist" becomes
    // "AbstractPlaylist".
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // The demangled buffer was allocated by malloc and belongs to the caller. It is freed only
    // after name has copied it; after a failure the pointer is null, which free accepts.
    std::free(demangled);
    return name.section(QStringLiteral("::"), -1);
}

ITitleRendererPtr AbstractPlaylist::getTitleRenderer()
{
    return DefaultTitleRenderer::getDefaultRenderer();
}

QString AbstractPlaylist::getModuleTitle()
{
    return QStringLiteral("Voice messages");
}

int AbstractPlaylist::find(const ISoundTrackPtr& sound)
{
    // Null has to be turned away first, since the comparison is called on sound itself. Entries
    // match by equals and not by pointer, and the first match wins.
    if (!sound)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (sound->equals(fList[i]))
            return i;
    return -1;
}

int AbstractPlaylist::addAndSelect(const ISoundTrackPtr& sound)
{
    // The flag has to cover Add as well as the selection, because adding to a list without a
    // selection already selects an entry and could start playback. Its old value returns when the
    // function ends.
    ScopedFlag noPlayback(fAutoPlay, false);
    const int index = Add(sound);
    setSelectedIndex(index);
    return index;
}

IFormatMgrPtr AbstractPlaylist::getFormatMgr()
{
    return FormatMgr::getInstance();
}

DragDropResultType AbstractPlaylist::importFile(const IFileInfoPtr& soundFile)
{
    const ISoundTrackPtr sound
        = SoundTrack::createFromFile(soundFile, SoundMgr::getInstance().getTrackFactory()->getStore());
    // A file for which no track can be made is reported as unsupported, and the list stays as it
    // was.
    if (!sound)
        return ddFileNotSupported;
    addAndSelect(sound);
    return ddSuccess;
}

// --- sending

bool AbstractPlaylist::sendViaEmail()
{
    const ISoundTrackPtr sound = getSelectedItem();
    if (!sound)
        return false;
    // Only the direct path can answer true. Webmail and the first-time setup merely open a wizard,
    // so nothing has been sent when they return false.
    if (AppProps::isEmailModeSelected()) {
        if (AppProps::useWebmail())
            return sendViaWebmail(sound);
        return WizardLauncher::instance()->sendSound(sound, QString());
    }
    WizardLauncher::instance()->startWizard(
        { nullptr, wpDontCare, QStringLiteral("TStepFirstTimeEmail"), {} });
    return false;
}

bool AbstractPlaylist::sendViaWebmail(const ISoundTrackPtr& sound)
{
    if (!sound)
        return false;
    // Sounds with attached images enter the wizard at the step for shrinking files, all others at
    // the webmail step.
    const SoundAttachment* attachment = sound->getAttachment();
    const QString step = attachment && attachment->getImageCount() > 0 ? QStringLiteral("TStepShrinkFiles")
                                                                       : QStringLiteral("TStepWebmail");
    WizardLauncher::instance()->startWizard({ nullptr, wpDontCare, step, { sound } });
    return false;
}

// --- exports

void AbstractPlaylist::exportSelected()
{
    exportSound(getSelectedItem());
}

bool AbstractPlaylist::exportSound(const ISoundTrackPtr& sound)
{
    // A sound without a file is quietly refused here, because exportFile would throw for null.
    if (!sound || !sound->getClassification())
        return false;
    return exportFile(sound->getClassification());
}

bool AbstractPlaylist::exportFile(const IFileInfoPtr& file1)
{
    if (!exportableSource(file1))
        return false;
    const QString ext = file1->Extension();
    const IFileInfoPtr target = askExportTarget(SystemInfo::MyDocuments()->FullName(), file1->Name(), ext,
        ext, [&](const IFileInfoPtr& chosen) { return chosen->withZavExtension(ext); });
    if (!target)
        return false;
    return runExport([&] { File2::copy(file1->FullName(), target->FullName(), false); });
}

bool AbstractPlaylist::exportToMp3(const IFileInfoPtr& file1)
{
    if (!exportableSource(file1))
        return false;
    const QString ext = file1->Extension();
    QString initialName;
    // The proposed name depends on the source: an existing zav extension is replaced, "a.wma"
    // becomes "a.zav.mp3", and another name keeps its ending, so "a.wav" becomes "a.wav.zav.mp3".
    if (!file1->ZavExtension().isEmpty())
        initialName = file1->nameWithoutZavExtension() + QStringLiteral(".zav.mp3");
    else if (ext.compare(QLatin1String(".wma"), Qt::CaseInsensitive) == 0)
        initialName = file1->Name().chopped(4) + QStringLiteral(".zav.mp3");
    else
        initialName = file1->Name() + QStringLiteral(".zav.mp3");
    // Proposed beside the sound, where the recorder window's own MP3 conversion writes it: an MP3
    // made of a recording belongs with the recording, not with the user's documents.
    const IFileInfoPtr target
        = askExportTarget(file1->Directory()->FullName(), initialName, QStringLiteral(".mp3"), ext,
            [](const IFileInfoPtr& chosen) { return chosen->withZavExtension(QStringLiteral(".mp3")); });
    if (!target)
        return false;
    return runExport([&] {
        const QString lower = ext.toLower();
        if (lower == QLatin1String(".mp3")) {
            File2::copy(file1->FullName(), target->FullName(), false);
            return;
        }
        // An unsupported type is thrown inside the writing step, so it reaches the user as the
        // usual export message and the method answers false.
        if (lower != QLatin1String(".wma") && lower != QLatin1String(".wav"))
            throw Exception(QStringLiteral("Can not convert ") + ext + QStringLiteral(" files to mp3"));
        const QFileInfo before(target->FullName());
        // The user may have agreed to replace an older file. Its time has to be read before the
        // conversion, or that untouched file would later pass for the result; an invalid time
        // means there was none.
        const QDateTime writtenBefore = before.exists() ? before.lastModified() : QDateTime();
        SoundMgr::getInstance().convertToMp3Experimental(file1, target);
        // The manager answers the target also when the component wrote nothing (it has
        // reported why): an export that left no new file did not succeed.
        const QFileInfo after(target->FullName());
        if (!after.exists() || after.size() == 0
            || (writtenBefore.isValid() && after.lastModified() == writtenBefore))
            throw Exception(QStringLiteral("Can not convert ") + ext + QStringLiteral(" files to mp3"));
    });
}

bool AbstractPlaylist::exportToWav(const IFileInfoPtr& file1)
{
    if (!exportableSource(file1))
        return false;
    const QString ext = file1->Extension();
    QString initialName;
    // A file with a zav extension passes whatever its type, and the writing step checks the type
    // again. Other files must be .wma, and they are refused before a dialog opens.
    if (!file1->ZavExtension().isEmpty()) {
        initialName = file1->nameWithoutZavExtension() + QStringLiteral(".wav");
    } else if (ext.toLower() != QLatin1String(".wma")) {
        ErrorHandler::instance().error(translate("Currently only .wma files can be exported to a .wav file"));
        return false;
    } else {
        initialName = file1->Name().chopped(4) + QStringLiteral(".wav");
    }
    const IFileInfoPtr target = askExportTarget(SystemInfo::MyDocuments()->FullName(), initialName,
        QStringLiteral(".wav"), ext, [](const IFileInfoPtr& chosen) { return chosen; });
    if (!target)
        return false;
    return runExport([&] {
        if (ext.toLower() != QLatin1String(".wma"))
            throw Exception(QStringLiteral("Can not convert ") + ext + QStringLiteral(" files to wav"));
        // The converter reports through this flag whether it wrote the file. It starts as false,
        // so a conversion that never sets it counts as failed.
        bool written = false;
        SoundMgr::getInstance().convertWmaOrMp3ToWav(file1, target, &written);
        if (!written)
            throw Exception(QStringLiteral("Can not convert ") + ext + QStringLiteral(" files to wav"));
    });
}

bool AbstractPlaylist::importDroppedFile(
    const IFileInfoPtr& file, const ISoundStorePtr& store, const QString& subFolder)
{
    if (!file)
        throw EInvalidPointer(QStringLiteral("Null pointer exception"));
    // The sound is made from a temporary copy, so the list does not depend on the dropped file
    // staying where it is. A failed copy throws with the reason, while a file that yields no track
    // answers false.
    const IFileInfoPtr copy = SystemInfo::getTemporaryFile(subFolder, file->Name());
    QString why;
    if (!posix_files::copyFile(file->FullName(), copy->FullName(), true, &why))
        throw Exception(translate("Cannot copy ") + file->FullName() + QStringLiteral(": ") + why);
    const ISoundTrackPtr sound = SoundTrack::createFromFile(copy, store);
    if (!sound)
        return false;
    // The flag has to be down before Add, which can itself select the new sound; the drop should
    // not start playback.
    const ScopedFlag noAutoPlay(fAutoPlay, false);
    setSelectedIndex(Add(sound));
    return true;
}

void AbstractPlaylist::copyPathToClipboard(const IFileInfoPtr& file)
{
    if (!file)
        return;
    QGuiApplication::clipboard()->setText(file->FullName());
    UserDialogs::instance()->beep();
}

void AbstractPlaylist::transcribe(const ISoundTrackPtr& sound, TranscriptionProgressEvent listener)
{
    // The qualified name is needed: inside the class, a plain transcribe would find this method
    // and call it again without end.
    tellora::transcribe(sound, std::move(listener));
}

} // namespace tellora
