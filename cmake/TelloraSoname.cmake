# tellora_soname(<out> <library file>): the SONAME a shared library records, read with the
# toolchain's objdump at configure time. A library the tree loads with dlopen at its first use
# is loaded by this name, so the one loaded is the one the build compiled and linked against.
function(tellora_soname out file)
  get_filename_component(file ${file} REALPATH)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\n]+)")
    message(FATAL_ERROR "tellora_soname: cannot read the SONAME of ${file}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
