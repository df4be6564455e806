# Fails when scripts/fuzz.sh gives an input less wall-clock time than three times the largest
# processor-time budget a fuzz target sets itself (fuzz/*.cpp, InputBudget): on a busy machine the
# time-out would otherwise end a run on an input its own budget allows.
#   cmake -DSOURCE_DIR=<repository> -P CheckFuzzTimeOut.cmake
file(STRINGS ${SOURCE_DIR}/scripts/fuzz.sh lines REGEX "^timeout=[0-9]+$")
if(NOT lines)
  message(FATAL_ERROR "scripts/fuzz.sh sets no timeout=<seconds>")
endif()
string(REGEX REPLACE "^timeout=" "" timeout "${lines}")
file(GLOB targets ${SOURCE_DIR}/fuzz/*_fuzzer.cpp)
set(largest 0)
foreach(target IN LISTS targets)
  file(STRINGS ${target} budgets REGEX "InputBudget budget\\([0-9.]+")
  foreach(budget IN LISTS budgets)
    string(REGEX REPLACE ".*InputBudget budget\\(([0-9]+).*" "\\1" seconds "${budget}")
    if(seconds GREATER largest)
      set(largest ${seconds})
      set(largestTarget ${target})
    endif()
  endforeach()
endforeach()
math(EXPR needed "3 * ${largest}")
if(timeout LESS needed)
  message(FATAL_ERROR "scripts/fuzz.sh gives an input ${timeout} s; ${largestTarget} allows itself "
    "${largest} s of processor time: the time-out needs ${needed} s at least")
endif()
message(STATUS "fuzz time-out ${timeout} s, largest budget ${largest} s")
