# Fuzz targets (fuzz/): one libFuzzer entry point, LLVMFuzzerTestOneInput, for each reader of
# outside input. With TELLORA_FUZZ (clang only) the whole tree is compiled with the fuzzer's
# coverage, AddressSanitizer and the undefined-behaviour checks, and each target links libFuzzer's
# main, which mutates inputs for as long as it is told (scripts/fuzz.sh). Without it each target
# links fuzz/ReplayMain.cpp (the library tellora_fuzz_replay) instead, which feeds the target's saved inputs through the same entry
# point once: an ordinary ctest case, which the sanitizer pass of CI runs as well.
#
# Included before the folders, so that the flags reach every library.

if(TELLORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TELLORA_FUZZ needs clang: configure with CC=clang CXX=clang++ (scripts/fuzz.sh)")
  endif()
  if(NOT TELLORA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TELLORA_FUZZ brings its own sanitizers: leave TELLORA_SANITIZE empty")
  endif()
  # GCC's warning options the tree uses are unknown to clang; they are noise here.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -Wno-unknown-warning-option)
  add_link_options(-fsanitize=address,undefined)
  # clang takes a precompiled header only in files compiled with the very same options, which the
  # shared precompiled headers of the tree (made for GCC's rules) do not keep here.
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()

# tellora_fuzz_target(<name> AREA <area> SOURCES <file>... [LIBS <target>...] [INPUTS <glob>...])
# The program <name> from SOURCES (fuzz/<name>.cpp holding LLVMFuzzerTestOneInput), linked with
# LIBS. INPUTS are the saved inputs beside fuzz/corpus/<name>/ (which always counts): globs of
# files, relative to the repository (the reader tests' fixtures, minimised inputs other tests keep
# under <area>/tests/data/). A glob that matches nothing yet is watched, so files saved there later
# join at the next build.
#
# The replay of the saved inputs is the ctest case <name>.replay, labelled 'fuzz', 'input' and
# AREA, the area of the reader it feeds: it joins that area's selection (`ctest -L '^platform$' -L
# '^input$'`, tests-platform-input and tests-platform-offscreen build it), and tests-fuzz builds
# every target. The inputs are listed, one path a line, in <build>/fuzz/<name>.inputs, where
# scripts/fuzz.sh takes its seeds from.
function(tellora_fuzz_target name)
  cmake_parse_arguments(F "" "AREA" "SOURCES;LIBS;INPUTS" ${ARGN})
  if(NOT F_AREA OR NOT F_SOURCES)
    message(FATAL_ERROR "tellora_fuzz_target(${name}): AREA and SOURCES are needed")
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE tellora_fuzz_support ${F_LIBS})
  if(TELLORA_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # main, from a static library: the program's own entry point resolves what it calls.
    target_link_libraries(${name} PRIVATE tellora_fuzz_replay)
  endif()

  set(inputs "")
  foreach(pattern fuzz/corpus/${name}/* ${F_INPUTS})
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${pattern})
    list(SORT files)
    list(APPEND inputs ${files})
  endforeach()
  string(REPLACE ";" "\n" lines "${inputs}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${name}.inputs CONTENT "${lines}\n")

  # The same lists tellora_add_test keeps, so that the area's targets build the replay too.
  foreach(area ${F_AREA} fuzz)
    set_property(GLOBAL APPEND PROPERTY TELLORA_TEST_AREAS ${area})
    set_property(GLOBAL APPEND PROPERTY TELLORA_TESTS_OF_${area} ${name})
    set_property(GLOBAL APPEND PROPERTY TELLORA_OFFSCREEN_TESTS_OF_${area} ${name})
    set_property(GLOBAL APPEND PROPERTY TELLORA_INPUT_TESTS_OF_${area} ${name})
  endforeach()

  # The fuzz build is for fuzzing (scripts/fuzz.sh); its programs replay nothing under ctest.
  if(TELLORA_FUZZ)
    return()
  endif()
  add_test(NAME ${name}.replay COMMAND ${name} ${inputs})
  set_tests_properties(${name}.replay PROPERTIES TIMEOUT 300 LABELS "fuzz;input;${F_AREA}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Ends the fuzz build's set-up; called once, after every folder was added.
# The shared libraries leave the sanitizers' and the fuzzer's symbols to the program that loads
# them (clang links those runtimes into programs only), so they cannot be linked with
# --no-undefined there. The include check runs before every program is linked and reads the whole
# tree: it is built plain, which makes it several times faster than under the sanitizers.
function(tellora_fuzz_finish)
  if(NOT TELLORA_FUZZ)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY TELLORA_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(options ${library} LINK_OPTIONS)
    if(options)
      list(REMOVE_ITEM options -Wl,--no-undefined)
      set_target_properties(${library} PROPERTIES LINK_OPTIONS "${options}")
    endif()
  endforeach()
  foreach(target tellora-includecheck tellora_includecheck)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${target} ${property})
      if(options)
        list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
        set_target_properties(${target} PROPERTIES ${property} "${options}")
      endif()
    endforeach()
  endforeach()
endfunction()
