#pragma once

#include "platform/com/Guid.h"

// The identifiers of the office add-in: its type library, interface and coclass, the names the
// office programs show, and the Office tags and ribbon ids of its buttons.
namespace tellora::addin {

inline constexpr GUID LIBID_ZavForMSO = platform::com::makeGuid("{A106ACE1-0E7B-4E1F-9C5A-F96E92931A57}");
inline constexpr GUID IID_ITellora_MSO = platform::com::makeGuid("{5AB6C2CE-1282-4AB4-8C06-0B712824061D}");
inline constexpr GUID CLSID_Tellora_MSO = platform::com::makeGuid("{D695BD3B-85B2-4F39-A4A0-8090B9DE5FCC}");
// The type library's name, a point and the coclass name.
inline constexpr char kProgId[] = "ZavForMSO.Tellora_MSO";
inline constexpr char kTypeLibName[] = "ZavForMSO";
inline constexpr char kCoClassName[] = "Tellora_MSO";
inline constexpr char kInterfaceName[] = "ITellora_MSO";

inline constexpr char kAddInName[] = "Tellora Plugin";
inline constexpr char kDescription[]
    = "Tellora enables you to communicate more naturally and more productively by using your own voice. Send "
      "voice emails, store and listen to audio-comments.";

inline constexpr char kBarMurmexTag[] = "{14F2B6AD-2E02-4460-8660-C0A21C9E2124}";
inline constexpr char kBarInspectorTag[] = "{EE8B3732-36A0-4383-BC46-4E60C7DD36A4}";
inline constexpr char kBarExplorerTag[] = "{965882F6-1ACC-45D7-B1BA-BE5A01E0F5AD}";

inline constexpr char kRibbonZavTab[] = "adxRibbonTab20C333E816214095A6CE436CF7468432";
inline constexpr char kRibbonZavGroup[] = "adxRibbonGroup8EBA4BE273684C5BBB0BC570D4035497";
inline constexpr char kRibbonZavButton[] = "adxRibbonButtonC0DF244875D54077B6E773F31D469CCB";
inline constexpr char kRibbonNewMailTab[] = "adxRibbonTab0379C531157340428A7E8C65DA39705E";
inline constexpr char kRibbonNewMailGroup[] = "adxRibbonGroupB8B3ACB401DB4BB0BCA3C266DBC184D2";
inline constexpr char kRibbonNewMailButton[] = "adxRibbonButton51CC1CA1FC0E48569038A26354087222";
inline constexpr char kRibbonMailReadTab[] = "adxRibbonTab34E114A92E10432D896D5AD6C5CD0E47";
inline constexpr char kRibbonMailReadGroup[] = "adxRibbonGroup8D56EDE5F0C940B89E248EDD90998176";
inline constexpr char kRibbonMailReadButton[] = "adxRibbonButton3063EA7253874A3387D58AAC9BB1F123";

} // namespace tellora::addin
