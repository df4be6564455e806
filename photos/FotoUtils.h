#pragma once

#include "common/IDirectoryInfo.h"
#include "photos/PhotosExport.h"

#include <QString>
#include <QStringList>

namespace tellora {

// The most recent show file, kept in the user's settings (Paths "FotoFile"), and the
// convention by which a photo's spoken comment lies beside it.
class TELLORA_PHOTOS_EXPORT FotoUtils {
public:
    // Null when the key, the value or its text is missing; the file need not exist.
    static IFileInfoPtr getMostRecentFotoFile();
    // Stores the file's full path, or an empty text for null. Never throws: settings that cannot
    // be stored are told to the user once (AppProps::reportUnstoredSettings).
    static void setMostRecentFotoFile(const IFileInfoPtr& aFile);

    // Photos are ".jpg", ".jpeg" and ".png" files, any case.
    static bool isPhotoFile(const IFileInfoPtr& file);
    // A photo's base name: its name without the extension, or without ".zav" + extension.
    static QString photoBaseName(const IFileInfoPtr& photo);
    // The first of names (a folder listing, in its order) that is a comment of the photo: a
    // sound file (".wma", ".mp3", ".wav", any case) whose name is the photo's base name (case
    // counts) followed by "." and more. IMG_0001.zav.mp3 and IMG_0001.2.wma are comments of
    // IMG_0001.jpg; IMG_00012.mp3 is not. Empty when there is none.
    static QString findComment(const IFileInfoPtr& photo, const QStringList& names);
    // Where a new comment of the photo goes: its base name with extension in the photo's
    // folder, or with a point and a random number before the extension when that is taken.
    static IFileInfoPtr newCommentFile(const IFileInfoPtr& photo, const QString& extension);
    // The show file for photos added to a show without one: the first free name of
    // audio-show.zav, audio-show1.zav, ... in the photo's folder (not written).
    static IFileInfoPtr createShowFile(const IFileInfoPtr& firstPhoto);

    // What a show started on a picture takes of the picture's folder: its photos in name order
    // (the picture among them, first when the folder does not list it), the names of every file
    // in it (where the comments are found) and the show file of a new show there. Reads the
    // folder: for a thread that may wait on it, never the window's.
    struct PictureFolder {
        QStringList photos;
        QStringList names;
        QString showFile;
    };
    static PictureFolder readPictureFolder(const QString& picture);
};

} // namespace tellora
