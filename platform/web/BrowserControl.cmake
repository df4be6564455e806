# The browser control: a real browser engine (QtWebEngine) for the pages a window shows, asked
# before every navigation. Only what shows pages links it; the engine starts with the first page.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets WebEngineWidgets Test)

tellora_library(platform_web_browser
  SOURCES BrowserControl.cpp
  DEPS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineWidgets)
set_target_properties(platform_web_browser PROPERTIES AUTOMOC ON)

# Pages from a loopback server in the real engine on the virtual X screen (label web).
tellora_add_test(platform_web_browser_tests QT
  SOURCES tests/BrowserControlTest.cpp
  LIBS platform_web_browser Qt6::Test
  LABELS web)
