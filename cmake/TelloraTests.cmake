include(GoogleTest)

# What every virtual X screen of the tests is started with besides its size (xvfb-run -s). Without
# -noreset, Xvfb starts itself anew each time its last client leaves, and a client that connects
# meanwhile is dropped before it is answered ("could not connect to display"): on a screen that
# test programs share, one program's start fails whenever it meets the moment another's end left
# the screen without clients.
set(TELLORA_XVFB_OPTIONS "-noreset")

# Window tests save what they show in screenshots/ of the build folder for a person to look at
# (testing/Screenshots.h).
function(tellora_test_screenshots target)
  target_compile_definitions(${target} PRIVATE TELLORA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endfunction()

# What every test program gets: the screenshots folder, the test code's compile flags, one unit.
# tellora_add_test calls it; a test program with a Qt main made with plain add_executable (one ctest
# entry per screen set-up or for the whole program) calls it itself with QT.
function(tellora_test_program target)
  cmake_parse_arguments(P "QT" "" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TELLORA_TEST_PROGRAMS ${target})
  tellora_test_screenshots(${target})
  target_compile_options(${target} PRIVATE ${TELLORA_TEST_COMPILE_OPTIONS})
  # A test program compiles as one unit: its files share fixtures and headers, which are then read
  # once (half the compile time of the tests). A file's helpers in its anonymous namespace must
  # therefore have names of their own within the program.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(P_QT)
    target_precompile_headers(${target} REUSE_FROM tellora_test_pch_qt)
  else()
    target_precompile_headers(${target} REUSE_FROM tellora_test_pch)
  endif()
endfunction()

# Test code is compiled without optimisation and with line tables only (the code under test keeps
# the build's own flags): a test program's unit compiles in about a quarter less time than at -O1,
# with backtraces still naming files and lines (no debug information at all when the build writes
# none, TELLORA_DEBUG_INFO). The precompiled-header hosts take the same flags as the programs, or
# the programs could not use their headers.
#
# Every test program and both hosts are compiled as position-independent code: Qt's targets ask for
# it, and a precompiled header serves only files compiled as it was, so a test program without Qt
# would otherwise not use the headers precompiled for all.
# A test program is compiled as one unit (see tellora_add_test): its files' anonymous namespaces
# then stand in the unit's main file, where GCC's warning on such types used by others is noise.
if(TELLORA_DEBUG_INFO STREQUAL "none")
  set(TELLORA_TEST_DEBUG_FLAG -g0)
else()
  set(TELLORA_TEST_DEBUG_FLAG -g1)
endif()
set(TELLORA_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O0> $<$<CONFIG:RelWithDebInfo>:${TELLORA_TEST_DEBUG_FLAG}>
  -fPIC -Wno-subobject-linkage)

# Test programs share precompiled headers: GoogleTest and the standard library for all, Qt as well
# for those with a Qt main. Each set is compiled once, in a small host program, and every test
# program reuses it. Called once, before the folders.
#
# Every unit loads the whole set, used or not, and that load is a good part of a small unit's
# time: the set holds only what most programs use. GoogleMock's matchers (two files of the add-in's
# tests) are left to the files that include them.
function(tellora_test_precompiled_headers)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network)
  set(common <gtest/gtest.h> <algorithm> <chrono> <filesystem> <fstream> <functional>
    <future> <memory> <optional> <string> <thread> <vector>)
  set(qt <QCoreApplication> <QDir> <QFile> <QFileInfo> <QImage> <QLabel> <QPainter> <QProcess>
    <QPushButton> <QString> <QTimer> <QWidget>)
  foreach(host tellora_test_pch tellora_test_pch_qt)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/${host}.cpp CONTENT "int main() { return 0; }\n")
    add_executable(${host} ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
    set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_compile_options(${host} PRIVATE ${TELLORA_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${host} PRIVATE ${common})
  endforeach()
  target_link_libraries(tellora_test_pch_qt PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  target_precompile_headers(tellora_test_pch_qt PRIVATE ${qt})
endfunction()

# tellora_test_count_cases(<variable> <source>...): how many test cases the sources define, or
# "many" where one of them is parameterised or typed. A program of one case gets no .whole rerun:
# it would run that case alone once more, as its own entry does. Its sources are then watched, so
# that a second case added to them brings the rerun back at the next build.
function(tellora_test_count_cases variable)
  set(count 0)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(STRINGS ${path} cases REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    if(cases MATCHES "(^|;)(TEST_P|TYPED_TEST)")
      set(${variable} many PARENT_SCOPE)
      return()
    endif()
    list(LENGTH cases n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  if(count EQUAL 1)
    foreach(source IN LISTS ARGN)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    endforeach()
  endif()
  set(${variable} ${count} PARENT_SCOPE)
endfunction()

# tellora_add_test(<name> [QT] [STATELESS] [WHOLE_ELSEWHERE] SOURCES ... [LIBS ...] [LABELS ...])
# QT: the test main creates a QApplication (offscreen) before the tests run.
# STATELESS: the cases share no process state (pure functions, readers over fixtures the case
# makes itself), so the program gets no .whole rerun (nor does a program of one case).
# WHOLE_ELSEWHERE: another test already runs all the program's cases in one process (the same
# sources built as a program for a real X display), so a .whole rerun would repeat it.
# One gtest program per folder or behaviour; every test case becomes its own ctest entry and
# runs in its own process with a private HOME, XDG folders and TMPDIR (see testing/TestMain.cpp).
# <name>.whole (label 'whole') runs the program once more with every case in one process, unless
# STATELESS.
# Every test also carries its area's name as a label (platform, recorder, common, ...), and the
# target tests-<area> builds the area's test programs: a partial run builds and runs one area with
# `--target tests-recorder` and `ctest -L '^recorder$'`. tests-<area>-offscreen builds only those
# that need neither the sound server nor a screen (no label pulse, x11 or web), the programs the
# sanitizer pass of CI runs (`ctest -L '^recorder$' -LE 'pulse|x11|web|whole'`).
# The label 'input' marks the programs whose cases feed our readers files from outside, damaged
# ones among them (RIFF, SWF, ASF, AVI, MP3 and office files, hives, tags): tests-<area>-input
# builds an area's such programs that need neither the sound server nor a screen, the sanitizer
# pass of CI on a machine with few cores (`ctest -L '^platform$' -L '^input$' -LE
# 'pulse|x11|web|whole'`; several -L must all match).
function(tellora_add_test name)
  cmake_parse_arguments(T "QT;STATELESS;WHOLE_ELSEWHERE;LONG" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_QT)
    target_link_libraries(${name} PRIVATE tellora_testing_qt ${T_LIBS})
    tellora_test_program(${name} QT)
  else()
    target_link_libraries(${name} PRIVATE tellora_testing ${T_LIBS})
    tellora_test_program(${name})
  endif()
  file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" area "${area}")
  set_property(GLOBAL APPEND PROPERTY TELLORA_TEST_AREAS ${area})
  set_property(GLOBAL APPEND PROPERTY TELLORA_TESTS_OF_${area} ${name})
  if(NOT T_LABELS MATCHES "(^|;)(pulse|x11|web)(;|$)")
    set_property(GLOBAL APPEND PROPERTY TELLORA_OFFSCREEN_TESTS_OF_${area} ${name})
    if("input" IN_LIST T_LABELS)
      set_property(GLOBAL APPEND PROPERTY TELLORA_INPUT_TESTS_OF_${area} ${name})
    endif()
  endif()
  list(APPEND T_LABELS ${area})
  # The private sound server has one speaker and one microphone: tests that listen to its sink
  # or feed its source would hear each other, so they take turns.
  set(lock)
  if("pulse" IN_LIST T_LABELS)
    set(lock tellora_pulse_server)
  endif()
  # Pages in the real browser engine (label web) show on the virtual X screen test.sh runs ctest
  # in, the screen the x11 tests grab: a browser window over another test's window would be in
  # its picture, so these take the screen's lock as the x11 tests do (which also keeps the
  # engine's heavy helper processes to one test at a time). The test sets the engine's own
  # switches itself (testing/WebEngineTesting.h).
  set(platform offscreen)
  # A folder whose windows are drawn for a laptop's screen sets TELLORA_OFFSCREEN_SCREEN (as
  # 1366x768) before its tests: Qt's offscreen screen is 800 x 600 otherwise.
  if(TELLORA_OFFSCREEN_SCREEN)
    string(REPLACE "x" ";" size ${TELLORA_OFFSCREEN_SCREEN})
    list(GET size 0 screen_width)
    list(GET size 1 screen_height)
    set(config ${CMAKE_BINARY_DIR}/offscreen-${TELLORA_OFFSCREEN_SCREEN}.json)
    file(CONFIGURE OUTPUT ${config} @ONLY CONTENT "{
  \"synchronousWindowSystemEvents\": false,
  \"windowFrameMargins\": true,
  \"screens\": [ { \"name\": \"OffscreenScreen\", \"x\": 0, \"y\": 0,
    \"width\": ${screen_width}, \"height\": ${screen_height},
    \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ]
}
")
    set(platform offscreen:configfile=${config})
  endif()
  if("web" IN_LIST T_LABELS)
    set(lock tellora_x11_screen)
    set(platform xcb)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
  # The discovery passes its properties on as one flat list, so a property of several values
  # (the labels) would keep only its first and the lock after it would be lost: those are set on
  # the discovered cases by a file of our own, which ctest reads after the discovery's.
  set(properties "LABELS [==[${T_LABELS}]==]")
  if(lock)
    string(APPEND properties " RESOURCE_LOCK ${lock}")
  endif()
  # A case that runs LibreOffice waits for its conversion: with every core busy, the conversion
  # alone can take minutes. The limit only stops a hang.
  # So does a case that starts whole programs over many files, or waits for another program over
  # large inputs (LONG): on two busy cores it takes minutes where it takes one alone.
  set(whole_timeout 600)
  if("lo" IN_LIST T_LABELS OR T_LONG)
    string(APPEND properties " TIMEOUT 600")
  endif()
  if(T_LONG)
    set(whole_timeout 1500)
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ${properties})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  # The whole program once more, all its cases in one process: a case that leans on what an
  # earlier one left (files, environment, static state) passes alone but fails here.
  if(T_STATELESS OR T_WHOLE_ELSEWHERE)
    return()
  endif()
  tellora_test_count_cases(cases ${T_SOURCES})
  if(cases EQUAL 1)
    return()
  endif()
  # TELLORA_WHOLE_RUN tells the program so: a case whose rows run in processes of their own
  # (testing/CaseShards.h) leaves them to its own run.
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES TIMEOUT ${whole_timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};TELLORA_WHOLE_RUN=1" LABELS "whole;${T_LABELS}")
  if(lock)
    set_tests_properties(${name}.whole PROPERTIES RESOURCE_LOCK ${lock})
  endif()
endfunction()

# The targets tests-<area>, tests-<area>-offscreen and tests-<area>-input, for each area with tests.
# Called once, after every folder.
function(tellora_add_test_targets)
  _tellora_test_moc_units()
  get_property(areas GLOBAL PROPERTY TELLORA_TEST_AREAS)
  list(REMOVE_DUPLICATES areas)
  foreach(area IN LISTS areas)
    get_property(tests GLOBAL PROPERTY TELLORA_TESTS_OF_${area})
    add_custom_target(tests-${area} DEPENDS ${tests})
    get_property(offscreen GLOBAL PROPERTY TELLORA_OFFSCREEN_TESTS_OF_${area})
    add_custom_target(tests-${area}-offscreen DEPENDS ${offscreen})
    get_property(input GLOBAL PROPERTY TELLORA_INPUT_TESTS_OF_${area})
    add_custom_target(tests-${area}-input DEPENDS ${input})
  endforeach()
endfunction()

# A test program with AUTOMOC whose Q_OBJECT classes all stand in its .cpp files (each including its
# own .moc) still gets a unit of its own for the moc output, an empty one: it is compiled without
# the precompiled headers, whose load alone would be that unit's whole time. Where a header of the
# program's (listed in its sources, or beside a source of the same name, as AUTOMOC looks for
# them) declares such a class, its moc output fills that unit, which keeps the headers.
function(_tellora_test_moc_units)
  get_property(programs GLOBAL PROPERTY TELLORA_TEST_PROGRAMS)
  foreach(target IN LISTS programs)
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sourceDir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(headers "")
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${sourceDir})
      if(path MATCHES "\\.h$")
        list(APPEND headers ${path})
      else()
        get_filename_component(dir ${path} DIRECTORY)
        get_filename_component(base ${path} NAME_WE)
        list(APPEND headers ${dir}/${base}.h)
      endif()
    endforeach()
    set(mocked OFF)
    foreach(header IN LISTS headers)
      if(EXISTS ${header})
        file(STRINGS ${header} classes REGEX "Q_(OBJECT|GADGET|NAMESPACE)")
        if(classes)
          set(mocked ON)
        endif()
      endif()
    endforeach()
    if(NOT mocked)
      get_target_property(binaryDir ${target} BINARY_DIR)
      set_source_files_properties(${binaryDir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
