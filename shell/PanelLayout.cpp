/*
 * Pure arithmetic for the main form's rows and panels. stripLayoutFor splits the width in two,
 * panelColumnsFor lines the panels up with those halves, and formLayoutFor places every row using
 * the columns. reservePanelArea separately works out where the height for a panel comes from: free
 * room in the window, growth of the window, or height taken from what is inside it.
 */
#include "shell/PanelLayout.h"

#include <algorithm>

namespace tellora {

StripLayout stripLayoutFor(int clientWidth)
{
    StripLayout l;
    // The halves leave a gap of 20: a width of 800 gives files 0 to 390 and transcribe from 410,
    // also 390 wide. An odd pixel goes to transcribe.
    const int half = clientWidth / 2 - 10;
    const int stripHeight = 18;
    l.files = QRect(0, 0, half, stripHeight);
    l.transcribe = QRect(half + 20, 0, clientWidth - (half + 20), stripHeight);
    return l;
}

PanelColumns panelColumnsFor(int clientWidth, bool bothVisible)
{
    // A panel shown alone takes the full width, whichever of the two it is.
    if (!bothVisible)
        return { 0, clientWidth, 0, clientWidth };
    const StripLayout strip = stripLayoutFor(clientWidth);
    return { strip.files.left(), strip.files.width(), strip.transcribe.left(), strip.transcribe.width() };
}

PanelRoom reservePanelArea(const PanelRoomRequest& r)
{
    PanelRoom room;
    const FrameHeights& h = r.heights;
    const int clientWidth = r.client.width();
    const int freeHeight = r.client.height() - h.photo - h.topMenu - h.transport - h.strip;
    room.windowTop = r.window.top();
    // The panel fits into the window as it is: it goes to the bottom, with strip and transport
    // stacked above it.
    if (freeHeight >= kPanelHeight) {
        room.panel = QRect(0, r.client.height() - kPanelHeight, clientWidth, kPanelHeight);
        room.stripTop = room.panel.top() - h.strip;
        room.transportTop = room.stripTop - h.transport;
        return room;
    }
    const int workTop = r.workArea.top();
    const int workBottom = workTop + r.workArea.height();
    const int below = workBottom - (r.window.top() + r.window.height());
    int wanted = std::min(below, kPanelHeight);
    // Too little room under the window, so it moves up to make some, but not above the top of the
    // work area.
    if (below <= kLeastPanelGrowth) {
        wanted = kLeastPanelGrowth;
        room.windowTop = std::max(workTop, workBottom - r.window.height() - kLeastPanelGrowth);
    }
    // A window nearly as tall as the work area may grow by less than wanted, or not at all.
    room.growBy = std::clamp(workBottom - (room.windowTop + r.window.height()), 0, wanted);
    const int spare = h.photo > 0 ? std::max(0, h.photo - kLeastPhotoHeight) : std::max(0, freeHeight);
    // What growth did not cover comes from inside: if 200 is wanted and the window grows by 150, a
    // photo with 80 to spare gives 50. The photo keeps at least kLeastPhotoHeight this way.
    const int taken = std::min(spare, wanted - room.growBy);
    const int panelHeight = room.growBy + taken;
    room.borrowed = taken;
    if (h.photo > 0) {
        // The photo frame gives up what it takes; the panel lies at the grown window's bottom.
        room.panel = QRect(0, r.client.height() + room.growBy - panelHeight, clientWidth, panelHeight);
        return room;
    }
    if (taken > 0) {
        room.stripTop = r.stripTop - taken;
        room.transportTop = room.stripTop - h.transport;
    }
    // The strip moves up by what was taken and the panel follows it, so the panel's bottom ends
    // growBy below the old bottom of the strip.
    room.panel = QRect(0, r.stripTop - taken + h.strip, clientWidth, panelHeight);
    return room;
}

FormLayout formLayoutFor(const FormLayoutRequest& r)
{
    FormLayout l;
    const FrameHeights& h = r.heights;
    const int clientWidth = r.client.width();
    const int clientHeight = r.client.height();
    const bool anyPanel = r.filesVisible || r.transcribeVisible;
    const int panelHeight = anyPanel ? r.openPanelHeight : 0;
    l.clientHeight = clientHeight;
    int panelTop = 0;
    if (r.hasPhoto) {
        // With a photo, the other rows have fixed heights and the photo takes whatever remains.
        const int photoHeight = clientHeight - h.topMenu - h.transport - h.strip - panelHeight;
        l.photo = QRect(0, h.topMenu, clientWidth, photoHeight);
        l.transportTop = l.photo.bottom() + 1;
        l.stripTop = l.transportTop + h.transport;
        panelTop = l.stripTop + h.strip;
    } else if (!anyPanel) {
        l.stripTop = clientHeight - h.strip;
        l.transportTop = l.stripTop - h.transport;
        return l;
    } else {
        // Without a photo the strip stays where the caller has it, and the panels fill the height
        // below.
        l.stripTop = r.stripTop;
        l.transportTop = l.stripTop - h.transport;
        panelTop = l.stripTop + h.strip;
    }
    if (!anyPanel)
        return l;
    const int height = r.hasPhoto ? panelHeight : clientHeight - panelTop;
    // Too low for a usable panel: no panel rectangle is set, and clientHeight is cut to end at the
    // strip.
    if (!r.hasPhoto && height < kLeastPanelHeight) {
        l.tooSmall = true;
        l.clientHeight = l.stripTop + h.strip;
        return l;
    }
    const PanelColumns c = panelColumnsFor(clientWidth, r.filesVisible && r.transcribeVisible);
    if (r.filesVisible)
        l.files = QRect(c.filesLeft, panelTop, c.filesWidth, height);
    if (r.transcribeVisible)
        l.transcribe = QRect(c.transcribeLeft, panelTop, c.transcribeWidth, height);
    return l;
}

} // namespace tellora
