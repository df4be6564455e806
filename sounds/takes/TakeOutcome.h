#pragma once

#include "common/IFileInfo.h"
#include "platform/com/HResult.h"
#include "sounds/SoundsExport.h"

#include <QString>

#include <optional>

namespace tellora {

// How a take ended, as the sound manager saw it, and what the end answers: where the take is and
// the sentence the user reads of it (empty when there is nothing to tell).
struct TELLORA_SOUNDS_EXPORT TakeOutcome {
    // The disk a take was written to filled: how far the take had come on the counter, and the
    // folder the user knows that disk by.
    struct FullDisk {
        double seconds = 0.0;
        QString folder;
    };
    // The recorder's files failed in another way (a disk that cannot write, a folder made
    // read-only, a file or folder removed): how far the take had come on the counter, and what
    // happened, in words.
    struct Failed {
        double seconds = 0.0;
        QString what;
    };
    // What the manager knows when the take ends.
    struct Cause {
        // The conversion or the recorder's writer failed on the way into the stored file, and why,
        // in the failure's words.
        bool storeFailed = false;
        QString failure;
        std::optional<FullDisk> fullDisk;
        std::optional<Failed> failed;
    };

    // Where the take is now; null when nothing of it could be had.
    IFileInfoPtr file;
    // file lies where the user keeps sounds (else it waits for the next start where the words say).
    bool placed = false;
    QString words;
    // The take's conversion into its format failed (the take is stored otherwise, as words say).
    bool conversionFailed = false;

    // The sentences, one per way a take ends.
    // A full disk ended a take that had taken in no sound.
    static QString fullBeforeAnySound(const FullDisk& full);
    // A full disk ended the take; what it held is in file, placed or kept for the next start
    // (fullFolder: the folder it was to be stored in, whose disk is full too).
    static QString fullDisk(
        const FullDisk& full, const QString& file, bool placed, const QString& fullFolder = {});
    // What a failure of the recorder's files, answered as hr, was, in words; nothing for any other
    // result, and for a full disk or a file at the largest size a WAV holds, which are told in
    // words of their own.
    static std::optional<QString> fileFailure(HRESULT hr);
    // Such a failure ended a take that had taken in no sound.
    static QString failedBeforeAnySound(const Failed& failed);
    // Such a failure ended the take; what it held is in file, placed or kept for the next start
    // (fullFolder: the folder it was to be stored in, whose disk is full).
    static QString failed(
        const Failed& failed, const QString& file, bool placed, const QString& fullFolder = {});
    // The stored file could not be made (the conversion failed): the take is kept as PCM in file.
    static QString keptAsPcm(const QString& failure, const QString& file);
    // The recorder's writer failed: what it wrote is in file, made whole.
    static QString cutShort(const QString& failure, const QString& file);
    // The take could not be put in the folder it belongs in; it is in file, in the voice-message
    // folder.
    static QString storedElsewhere(const QString& failure, const QString& file);
    // The take could not be put where it belongs: it waits in file for the next start.
    static QString keptForNextStart(const QString& failure, const QString& file);
    // The disk that holds folder, where the take was to be stored, is full: the take waits in file
    // for the next start.
    static QString folderFull(const QString& folder, const QString& file);
    // The take's audio could not be had from the file it was written to.
    static QString lost(const QString& failure);
    // The take's audio could not be had from the file it was written to, but the recorder's own
    // copy of it (the unprocessed twin of its working WAV) holds it, in file, which stays.
    static QString unreadButKept(const QString& failure, const QString& file);
    // At Record: the journal cannot protect the take.
    static QString unprotected(const QString& why);
};

} // namespace tellora
