/*
 * Turns the declared ribbon tabs into the XML a host asks for, building a pugixml tree of tabs,
 * groups and buttons and writing it to a string. Handlers are not written; a button's id is the
 * one link back to its onClick.
 */
#include "platform/office/pack/AddInDescriptors.h"

#include <pugixml.hpp>
#include <sstream>

namespace platform::office::pack {

// Texts go in as UTF-8 and pugixml escapes them, so a caption such as "A & B" needs no
// preparation.
std::string customUiXml(const std::vector<RibbonTabDescriptor>& tabs, const std::string& ribbonId)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("customUI");
    root.append_attribute("xmlns") = "http://schemas.microsoft.com/office/2006/01/customui";
    pugi::xml_node tabsNode = root.append_child("ribbon").append_child("tabs");
    bool any = false;
    for (const RibbonTabDescriptor& tab : tabs) {
        if (tab.ribbonId != ribbonId)
            continue;
        any = true;
        pugi::xml_node tabNode = tabsNode.append_child("tab");
        // A built-in tab's id wins when both are set; the tab's own id is then left out.
        if (!tab.idMso.empty())
            tabNode.append_attribute("idMso") = tab.idMso.c_str();
        else
            tabNode.append_attribute("id") = tab.id.c_str();
        tabNode.append_attribute("label") = tab.caption.c_str();
        for (const RibbonGroup& group : tab.groups) {
            pugi::xml_node groupNode = tabNode.append_child("group");
            groupNode.append_attribute("id") = group.id.c_str();
            groupNode.append_attribute("label") = group.caption.c_str();
            for (const RibbonButton& button : group.buttons) {
                pugi::xml_node buttonNode = groupNode.append_child("button");
                buttonNode.append_attribute("id") = button.id.c_str();
                buttonNode.append_attribute("label") = button.caption.c_str();
                buttonNode.append_attribute("size") = button.large ? "large" : "normal";
                if (!button.image.empty())
                    buttonNode.append_attribute("image") = button.image.c_str();
                buttonNode.append_attribute("onAction") = "OnAction";
            }
        }
    }
    // Without this check a context with no tabs would get an empty ribbon element, not the empty
    // string that callers test for.
    if (!any)
        return {};
    // Raw format adds no indentation or line breaks.
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

} // namespace platform::office::pack
