#pragma once

#include <gtest/gtest.h>

#include "platform/office/om/WordApplication.h"

namespace office_testing {

// The presentation the application shows, as an add-in asks for it.
inline platform::com::ComPtr<IPowerPresentation> activePresentationOf(
    platform::office::WordApplication& application)
{
    platform::com::ComPtr<IPowerPointApplication> powerPoint;
    EXPECT_EQ(
        application.QueryInterface(IPowerPointApplication::iid, reinterpret_cast<void**>(powerPoint.put())),
        S_OK);
    platform::com::ComPtr<IPowerPresentation> active;
    EXPECT_EQ(powerPoint->get_ActivePresentation(active.put()), S_OK);
    return active;
}

} // namespace office_testing
