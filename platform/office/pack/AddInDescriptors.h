#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/office/om/OfficeInterfaces.h"

namespace platform::office::pack {

// What an add-in module puts into its host, declared once when the module is made; the module
// base builds it into each host that supports it and routes the clicks back to the handlers.

struct BarButton {
    std::string caption;
    std::string tag; // the Office tag that finds the button again in the host
    std::string tooltip;
    bool temporary = false;
    std::function<void()> onClick;
    std::string picture {}; // the icon's picture file; empty: none
};

struct CommandBarDescriptor {
    std::string name;
    LONG position = msoBarTop;
    std::vector<LONG> hostTypes; // the hosts that get the bar (OfficeHostType)
    std::vector<BarButton> buttons;
};

struct RibbonButton {
    std::string id;
    std::string caption;
    bool large = true;
    std::function<void()> onClick;
    std::string image {}; // the glyph's picture file, written as the button's image; empty: none
};

struct RibbonGroup {
    std::string id;
    std::string caption;
    std::vector<RibbonButton> buttons;
};

// A tab of the ribbon of one context ("Microsoft.Word.Document", ...): a tab of its own (id), or
// the add-in's groups put on a built-in tab (idMso, "TabNewMailMessage").
struct RibbonTabDescriptor {
    std::string ribbonId;
    std::string id;
    std::string idMso;
    std::string caption;
    std::vector<RibbonGroup> groups;
};

// The customUI XML of the tabs for one ribbon context; empty when none is for it. Every button
// calls back the host's OnAction with its id; the image of a button is its picture file.
std::string customUiXml(const std::vector<RibbonTabDescriptor>& tabs, const std::string& ribbonId);

} // namespace platform::office::pack
