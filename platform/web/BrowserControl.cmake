# The browser control: a real browser engine (QtWebEngine) for the pages a window shows, asked
# before every navigation. The engine is a module of its own, loaded with the first page shown:
# what links the control does not load QtWebEngine at start.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets WebEngineWidgets Test)

# What the engine's page knows of the main frame's navigations and when it asks the request check:
# a rule apart from the engine, which the tests drive with the engine's orders of events.
tellora_library(platform_web_navigation
  SOURCES NavigationWatch.cpp
  DEPS Qt6::Core)

tellora_library(tellora-webengine MODULE
  SOURCES WebEngineModule.cpp
  DEPS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineWidgets platform_web_navigation)
set_target_properties(tellora-webengine PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${TELLORA_ROOT}/lib)

# How the engine starts in a program: each program that may show a page prepares it in main.
tellora_library(platform_web_start
  SOURCES EngineStart.cpp
  DEPS Qt6::Core)

tellora_library(platform_web_browser
  SOURCES BrowserControl.cpp
  DEPS Qt6::Core Qt6::Gui Qt6::Widgets platform_web_start
  PRIVATE_DEPS ${CMAKE_DL_LIBS})
set_target_properties(platform_web_browser PROPERTIES AUTOMOC ON)
add_dependencies(platform_web_browser tellora-webengine)

# Pages from a loopback server in the real engine on the virtual X screen (label web).
tellora_add_test(platform_web_browser_tests QT
  SOURCES tests/BrowserControlTest.cpp
  LIBS platform_web_browser Qt6::Test
  LABELS web)

# The watch of the main frame's navigations over the orders of events the engine reports.
tellora_add_test(platform_web_navigation_tests QT STATELESS
  SOURCES tests/NavigationWatchTest.cpp
  LIBS platform_web_navigation)
