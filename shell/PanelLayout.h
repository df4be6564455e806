#pragma once

#include "shell/ShellExport.h"

#include <QRect>
#include <QSize>

namespace tellora {

// Where the main window puts its frames when the Files and Transcribe panels open and close.
// Pure arithmetic over rectangles, so that every rule can be checked without a window; the
// window feeds in its client size, the heights of its frames and its monitor, and applies what
// comes out. Client coordinates unless said otherwise.

// The client width from which both panels may stand open side by side.
inline constexpr int kSideBySideWidth = 800;
// The height a panel gets below the strip, and the least it may shrink to before both close.
inline constexpr int kPanelHeight = 350;
inline constexpr int kLeastPanelHeight = 50;
// The least a window near its work area's bottom grows by, after moving up to make room.
inline constexpr int kLeastPanelGrowth = 250;
// The least the photo frame keeps of its height when it gives a panel room.
inline constexpr int kLeastPhotoHeight = 150;

// The strip with the two panel headers below the transport frame.
struct TELLORA_SHELL_EXPORT StripLayout {
    QRect files, transcribe;
};
// panFiles gets half the client width minus 10, panTranscribe starts 20 pixels to its right and
// reaches the right edge.
TELLORA_SHELL_EXPORT StripLayout stripLayoutFor(int clientWidth);

// The horizontal extent of the open panels: side by side under their headers when both are
// open, otherwise the one open panel over the full width.
struct TELLORA_SHELL_EXPORT PanelColumns {
    int filesLeft, filesWidth, transcribeLeft, transcribeWidth;
};
TELLORA_SHELL_EXPORT PanelColumns panelColumnsFor(int clientWidth, bool bothVisible);

// The heights of the frames stacked above the panels.
struct TELLORA_SHELL_EXPORT FrameHeights {
    int photo = 0; // 0 without a photo frame
    int topMenu = 0;
    int transport = 0;
    int strip = 0;
};

// Making room for a panel that opens below the strip.
struct TELLORA_SHELL_EXPORT PanelRoomRequest {
    QSize client;
    FrameHeights heights;
    int stripTop = 0;
    QRect window; // the window's frame on the desktop
    QRect workArea; // what panels and docks leave free of the window's monitor, on the desktop
};
struct TELLORA_SHELL_EXPORT PanelRoom {
    QRect panel; // where the panel goes, in the client area as it is once the window has grown
    // The strip and the transport frame move to just above the panel; -1 when they stay where
    // they are (or, with a photo frame, go where the window's layout puts them).
    int stripTop = -1;
    int transportTop = -1;
    // The window grows by this many pixels, after its frame moved to windowTop.
    int growBy = 0;
    int windowTop = 0;
    // What the panel took from the photo frame or from the room above the transport frame
    // because the window could not grow enough: closing the panel gives the window back only
    // the rest of its height.
    int borrowed = 0;
};
// A client area with at least kPanelHeight free below the fixed frames gives its bottom
// kPanelHeight pixels. Otherwise the window grows: by the room left below it in the work area,
// at least kLeastPanelGrowth (moving the window up as far as the work area's top allows when
// there is less room than that below it) and at most kPanelHeight. The frame never grows past
// the work area's bottom: what the growth falls short of comes out of the photo frame (down to
// kLeastPhotoHeight) or, without one, out of the free room above the transport frame, which
// moves up with the strip; the panel is lower by what neither can give.
TELLORA_SHELL_EXPORT PanelRoom reservePanelArea(const PanelRoomRequest& request);

// The window's layout after a resize.
struct TELLORA_SHELL_EXPORT FormLayoutRequest {
    QSize client;
    FrameHeights heights; // photo 0: no photo frame
    bool hasPhoto = false;
    int stripTop = 0; // where the strip stands now
    bool filesVisible = false;
    bool transcribeVisible = false;
    int openPanelHeight = 0; // the visible panel's height now
};
struct TELLORA_SHELL_EXPORT FormLayout {
    QRect photo; // empty without a photo frame
    int transportTop = 0;
    int stripTop = 0;
    QRect files, transcribe; // the visible panels' frames (empty for a hidden one)
    // A panel would have ended up lower than kLeastPanelHeight: both panels close and the
    // client height becomes clientHeight, the strip's bottom edge.
    bool tooSmall = false;
    int clientHeight = 0;
};
// With a photo frame the photo frame takes what the top menu, the transport frame, the strip
// and the open panel leave, and the rest stack below it. Without one, a window with no open
// panel has the strip at its bottom edge; an open panel runs from below the strip (which stays)
// to the bottom edge. The transport frame stands directly above the strip.
TELLORA_SHELL_EXPORT FormLayout formLayoutFor(const FormLayoutRequest& request);

} // namespace tellora
