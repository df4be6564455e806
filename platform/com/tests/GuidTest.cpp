/*
 * Checks the conversion between a GUID and its braced text in both directions, the identifiers of
 * the standard interfaces and the sign rule of HRESULT. The round-trip test feeds the same pairs
 * to parseGuid and guidToString, and the identifier test leans on guidToString alone. The tests
 * share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include "platform/com/Com.h"

using platform::com::guidToString;
using platform::com::parseGuid;

TEST(Guid, TextFormBothWays)
{
    // The first three groups of the text are numbers, the rest single bytes in text order: 83F4
    // fills Data4[0] and Data4[1], and the last twelve digits fill Data4[2] to Data4[7].
    const GUID recorder { 0x3B4818CA, 0xFE8B, 0x4752, { 0x83, 0xF4, 0x4F, 0x05, 0x5E, 0x1C, 0xCE, 0xA7 } };
    const std::vector<std::pair<std::string, GUID>> cases = {
        { "{3B4818CA-FE8B-4752-83F4-4F055E1CCEA7}", recorder },
        { "{3b4818ca-fe8b-4752-83f4-4f055e1ccea7}", recorder },
        { "{00000000-0000-0000-0000-000000000000}", GUID_NULL },
        { "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
            GUID { 0xFFFFFFFF, 0xFFFF, 0xFFFF, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } } },
    };
    for (const auto& [text, guid] : cases) {
        const std::optional<GUID> parsed = parseGuid(text);
        // Stops the test here on a refused text, since the next check dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, guid) << text;
        // Written upper-case, as the registry on Windows holds them.
        std::string upper = text;
        // Both spellings of the first GUID must give the same upper-case text: case is ignored on
        // reading and lost on writing.
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(guidToString(guid), upper);
    }
    // Evaluated by the compiler, so makeGuid has to stay usable in constant expressions. The last
    // two digits, A7, land in the last byte.
    static_assert(platform::com::makeGuid("{3B4818CA-FE8B-4752-83F4-4F055E1CCEA7}").Data4[7] == 0xA7);
}

TEST(Guid, MalformedTextIsRefused)
{
    // A well-formed text has exactly 38 characters: 32 hex digits, four dashes and two braces.
    // Several of these keep that length and have one wrong character or a misplaced dash, so
    // checking the length alone would let them through. The plus sign needs a check of each digit,
    // as strtoul would accept it in front of a number.
    for (const char* text : {
             "",
             "{}",
             "3B4818CA-FE8B-4752-83F4-4F055E1CCEA7", // no braces
             "{3B4818CA-FE8B-4752-83F4-4F055E1CCEA7", // no closing brace
             "(3B4818CA-FE8B-4752-83F4-4F055E1CCEA7)",
             "{3B4818CA-FE8B-4752-83F4-4F055E1CCEA}", // a digit short
             "{3B4818CA-FE8B-4752-83F4-4F055E1CCEA77}", // a digit long
             "{3B4818CAF-E8B-4752-83F4-4F055E1CCEA7}", // dash moved
             "{3B4818CA-FE8B-4752-83F44F05-5E1CCEA7}",
             "{3B4818CA-FE8B-4752-83F4-4F055E1CCEG7}", // not hex
             "{3B4818CA-FE8B-4752-83F4-4F055E1CCE 7}",
             "{+B4818CA-FE8B-4752-83F4-4F055E1CCEA7}",
             " {3B4818CA-FE8B-4752-83F4-4F055E1CCEA7}",
             "{3B4818CA-FE8B-4752-83F4-4F055E1CCEA7} ",
         })
        EXPECT_FALSE(parseGuid(text).has_value()) << '"' << text << '"';
}

TEST(Guid, StandardInterfacesHaveTheirWellKnownIdentifiers)
{
    const std::vector<std::pair<GUID, std::string>> cases = {
        { IID_IUnknown, "{00000000-0000-0000-C000-000000000046}" },
        { IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}" },
        { IID_IDispatch, "{00020400-0000-0000-C000-000000000046}" },
        { IID_IConnectionPointContainer, "{B196B284-BAB4-101A-B69C-00AA00341D07}" },
        { IID_IConnectionPoint, "{B196B286-BAB4-101A-B69C-00AA00341D07}" },
        { IID_ISupportErrorInfo, "{DF0B3D60-548F-101B-8E65-08002B2BD119}" },
    };
    for (const auto& [iid, text] : cases)
        EXPECT_EQ(guidToString(iid), text);
    // These two differ in a single digit of the first group, B196B286 against B196B284, and must
    // still hash apart.
    EXPECT_NE(std::hash<GUID> {}(IID_IConnectionPoint), std::hash<GUID> {}(IID_IConnectionPointContainer));
}

TEST(HResult, SuccessAndFailureFollowTheSign)
{
    // S_FALSE is 1: not S_OK, yet a success, which is why callers test the sign rather than
    // compare with S_OK.
    for (const HRESULT hr : { S_OK, S_FALSE })
        EXPECT_TRUE(SUCCEEDED(hr) && !FAILED(hr)) << hr;
    for (const HRESULT hr :
        { E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY, E_INVALIDARG,
            E_ACCESSDENIED, E_ABORT, CLASS_E_CLASSNOTAVAILABLE, CLASS_E_NOAGGREGATION, REGDB_E_CLASSNOTREG,
            CONNECT_E_NOCONNECTION, CONNECT_E_ADVISELIMIT, SELFREG_E_CLASS, makeHResult(0xE7FB0050u) })
        EXPECT_TRUE(FAILED(hr) && !SUCCEEDED(hr)) << std::hex << hr;
    EXPECT_EQ(static_cast<std::uint32_t>(E_UNEXPECTED), 0x8000FFFFu);
    // 5 is wrapped as 0x80070005, the same bits as E_ACCESSDENIED.
    EXPECT_EQ(HRESULT_FROM_WIN32(5), E_ACCESSDENIED);
}
