#pragma once

#include "zavrec/SkinPage.h"

// Names and fixed texts of the tags a voice message carries. Other programs of the suite and
// older copies of the suite read these files, so the names stand exactly as they are.
namespace zavrec::tags {

// ASF attributes beside the content description (title, author, description and rating
// live there).
inline constexpr const char* kAttrLyrics = "WM/Lyrics_Synchronised";
inline constexpr const char* kAttrToolName = "WM/ToolName";
inline constexpr const char* kAttrToolVersion = "WM/ToolVersion";
inline constexpr const char* kAttrSkinId = "SkinId";
inline constexpr const char* kAttrWantPrivacy = "WantPrivacy";
inline constexpr const char* kAttrAlbumTitle = "WM/AlbumTitle";
inline constexpr const char* kAttrTrack = "WM/Track";
inline constexpr const char* kAttrTrackNumber = "WM/TrackNumber";

inline constexpr const char* kToolName = "Tellora";
inline constexpr const char* kToolVersion = "4.9.7";
// The content-description rating that marks a private message, beside "WantPrivacy".
inline constexpr const char* kPrivateRating = "privat";

// The lyrics' content descriptor; it also names the MP3 lyrics frame.
inline constexpr const char* kLyricsDescriptor = "Title";

// The product's web site; the encoder text names it.
inline constexpr const char* kProductWebSite = "https://www.tellora.example";
// The skin page address, the one the recorder client unwraps (zavrec/SkinPage.h).
inline constexpr const char* kSkinUrlPrefix = kSkinPagePrefix;
// Description of the MP3 user link that carries the skin address; matched exactly.
inline constexpr const char* kSkinLinkDescription = "Tellora Skin";
// The MP3 encoder text (TSSE) written when a WMA message is converted.
inline constexpr const char* kEncoderText = "Tellora (https://www.tellora.example)";

} // namespace zavrec::tags
