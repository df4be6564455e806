# The include check as a build step: tellora-includecheck reads every #include of the tree
# against the layer table tellora_write_layers() wrote, and every program, test program and
# shared library of the tree waits for it, so `cmake --build` stops at a wrong-way include
# before anything links. It runs again only when a file or folder it read changes (its depfile),
# or the table or the checker does.

# tellora_include_check([CHECKER <target>]): call once, after every folder was added and
# tellora_write_layers() ran. CHECKER is the checker's executable target (tellora-includecheck),
# which may be an imported one.
function(tellora_include_check)
  cmake_parse_arguments(C "" "CHECKER" "" ${ARGN})
  if(NOT C_CHECKER)
    set(C_CHECKER tellora-includecheck)
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/include-check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${C_CHECKER} --stamp ${stamp} --depfile ${CMAKE_BINARY_DIR}/include-check.d
            ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/layers.txt
    DEPENDS ${C_CHECKER} ${CMAKE_BINARY_DIR}/layers.txt
    DEPFILE ${CMAKE_BINARY_DIR}/include-check.d
    COMMENT "Checking the includes of the tree against the layers"
    VERBATIM)
  add_custom_target(include_check ALL DEPENDS ${stamp})

  # The checker and what it links must not wait for the check they run.
  set(exempt ${C_CHECKER})
  if(TARGET ${C_CHECKER})
    get_target_property(imported ${C_CHECKER} IMPORTED)
    if(NOT imported)
      get_target_property(checkerLinks ${C_CHECKER} LINK_LIBRARIES)
      list(APPEND exempt ${checkerLinks})
    endif()
  endif()
  _tellora_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target IN_LIST exempt)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      add_dependencies(${target} include_check)
    endif()
  endforeach()
endfunction()

# Every target defined in `dir` and the folders below it.
function(_tellora_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tellora_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
