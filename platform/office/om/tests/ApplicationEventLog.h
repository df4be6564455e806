#pragma once

#include <string>
#include <vector>

#include "platform/office/om/WordApplication.h"
#include "platform/office/pack/EventSink.h"

namespace office_testing {

// What an add-in hears from the application's events: each as its DISPID followed by its
// arguments' texts ("4 Budget $B$2").
struct ApplicationEventLog {
    explicit ApplicationEventLog(platform::office::WordApplication& application)
    {
        connected = connection.connect(static_cast<IOfficeApplication*>(&application), DIID_ApplicationEvents,
            [this](DISPID id, const VARIANT* arguments, UINT count) {
                std::string heard = std::to_string(id);
                for (UINT i = 0; i < count; ++i)
                    heard += " " + platform::com::bstrToUtf8(arguments[i].bstrVal);
                fired.push_back(heard);
                return S_OK;
            });
    }

    HRESULT connected = E_FAIL;
    std::vector<std::string> fired;
    platform::office::pack::Connection connection;
};

} // namespace office_testing
