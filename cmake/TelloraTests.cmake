include(GoogleTest)

# tellora_add_test(<name> [QT] SOURCES ... [LIBS ...] [LABELS ...])
# QT: the test main creates a QApplication (offscreen) before the tests run.
# One gtest program per folder or behaviour; every test case becomes its own ctest entry and
# runs in its own process with a private HOME, XDG folders and TMPDIR (see testing/TestMain.cpp).
# <name>.whole (label 'whole') runs the program once more with every case in one process.
function(tellora_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_QT)
    target_link_libraries(${name} PRIVATE tellora_testing_qt ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE tellora_testing ${T_LIBS})
  endif()
  set(props TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ${props})
  # The whole program once more, all its cases in one process: a case that leans on what an
  # earlier one left (files, environment, static state) passes alone but fails here.
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS "whole;${T_LABELS}")
endfunction()
