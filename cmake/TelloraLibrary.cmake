# The layers of the tree, lowest first. A folder's code may use its own layer and the layers
# below, never one above; inside a layer, only the folders its libraries link.
set(TELLORA_LAYERS
  "platform"
  "recorder"
  "common"
  "sounds transcription"
  "shell"
  "wizards photos"
  "addin addin-pages viewer swfviewer tellora"
  "tools")

# tellora_library(<name> [STATIC|SHARED|MODULE|INTERFACE] [TEST_SUPPORT]
#                 [FOLDER <folder>] [INCLUDE_ROOT <dir>...]
#                 [SOURCES <file>...] [DEPS <target>...] [PRIVATE_DEPS <target>...])
# Declares a folder's library. Its headers are included by their path from
# each INCLUDE_ROOT (the repository root unless told); DEPS are linked publicly, PRIVATE_DEPS
# privately. FOLDER, the folder the library stands for, is the current one unless told. The
# folders of the libraries it links, now and later, are the folders its code may include:
# tellora_write_layers() checks them against TELLORA_LAYERS and writes them out for the include
# check of the test suite. TEST_SUPPORT: a library of test code, which only tests may use; its
# folder is the one of its first source unless told.
#
# Unless told, the libraries of common/ and the folders above it (but tools/) are SHARED, one copy
# per process of the state they keep (settings, the sound manager, the dialog services), in lib/;
# those of platform/, recorder/ and tools/ and test support are STATIC. A shared library hides its
# symbols: what other libraries, programs and tests use is marked with its folder's export macro,
# TELLORA_<FOLDER>_EXPORT from <folder>/<Folder>Export.h (common/CommonExport.h,
# shell/controls/ControlsExport.h): `class TELLORA_SOUNDS_EXPORT SoundMgr ...` on every class
# declared in a header (Q_OBJECT classes too, templates not), and the macro before the declaration
# of every free function and `extern` variable a header declares. A new folder adds its own
# <Folder>Export.h the same way.
function(tellora_library name)
  cmake_parse_arguments(L "STATIC;SHARED;MODULE;INTERFACE;TEST_SUPPORT" "FOLDER"
    "SOURCES;DEPS;PRIVATE_DEPS;INCLUDE_ROOT" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tellora_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  set(type "")
  foreach(t STATIC SHARED MODULE INTERFACE)
    if(L_${t})
      set(type ${t})
    endif()
  endforeach()
  if(NOT L_FOLDER)
    set(folderDir ${CMAKE_CURRENT_SOURCE_DIR})
    # Test code beside a folder's library (tests/) stands for its own folder, not the library's.
    if(L_TEST_SUPPORT AND L_SOURCES)
      list(GET L_SOURCES 0 first)
      get_filename_component(first ${first} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      get_filename_component(folderDir ${first} DIRECTORY)
    endif()
    file(RELATIVE_PATH L_FOLDER ${PROJECT_SOURCE_DIR} ${folderDir})
  endif()
  set(hidden OFF)
  if(type STREQUAL "")
    set(type STATIC)
    if(NOT L_TEST_SUPPORT AND NOT L_FOLDER MATCHES "^(platform|recorder|tools)(/|$)")
      set(type SHARED)
      set(hidden ON)
    endif()
  endif()
  if(NOT L_INCLUDE_ROOT)
    set(L_INCLUDE_ROOT ${PROJECT_SOURCE_DIR})
  endif()

  add_library(${name} ${type} ${L_SOURCES})
  # A library compiles in units of eight files: they share their headers, which are then read once
  # per unit (less than half the compile time), while an edit recompiles only its own unit. The
  # files of a library therefore give the helpers in their anonymous namespaces names of their own
  # within the library, and a `using namespace` of one file reaches the files after it. A file's
  # anonymous namespace then stands in the unit's main file, where GCC's warning on such types used
  # by a class of the library is noise. Test support compiles file by file: its libraries share
  # sources, and a program linking two of them takes from each only the files it needs.
  if(NOT type STREQUAL "INTERFACE" AND NOT L_TEST_SUPPORT)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # Whether a package it links compiles it with macros of its own (pkg-config's -D_REENTRANT):
  # such a library cannot use headers precompiled without them. Read here, where the package's
  # target is visible.
  # (TELLORA_OWN_MACROS; TELLORA_PUBLIC_MACROS when what links it gets them too.)
  set(ownMacros OFF)
  set(publicMacros OFF)
  foreach(dep IN LISTS L_DEPS L_PRIVATE_DEPS)
    if(TARGET ${dep})
      foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
        get_target_property(values ${dep} ${property})
        foreach(value IN LISTS values)
          if(value MATCHES "^(-D)?_[A-Z0-9_]+(=.*)?$")
            set(ownMacros ON)
            if(dep IN_LIST L_DEPS)
              set(publicMacros ON)
            endif()
          endif()
        endforeach()
      endforeach()
    endif()
  endforeach()
  if(type STREQUAL "INTERFACE")
    target_include_directories(${name} INTERFACE ${L_INCLUDE_ROOT})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  else()
    target_include_directories(${name} PUBLIC ${L_INCLUDE_ROOT})
    target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  endif()

  if(hidden)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # The shared libraries are compiled alike and all stand on common/: its precompiled headers
    # serve their files too. A precompiled header serves only files compiled with the macros it was
    # made with, so the libraries share one name for CMake's "building this library" macro (which
    # our export macros do not use).
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL TELLORA_BUILDING_SHARED_LIBRARY)
    if(name STREQUAL "tellora_common")
      target_precompile_headers(${name} PRIVATE ${TELLORA_LIBRARY_PRECOMPILED_HEADERS})
    else()
      target_precompile_headers(${name} REUSE_FROM tellora_common)
    endif()
    # Everything a library uses comes from what it links, never from the program that loads it.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()

  set(roots "")
  foreach(root IN LISTS L_INCLUDE_ROOT)
    get_filename_component(root ${root} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${root})
    if(NOT relative STREQUAL "")
      list(APPEND roots ${relative})
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    TELLORA_OWN_MACROS ${ownMacros}
    TELLORA_PUBLIC_MACROS ${publicMacros}
    TELLORA_FOLDER ${L_FOLDER}
    TELLORA_TEST_SUPPORT "${L_TEST_SUPPORT}"
    TELLORA_INCLUDE_ROOTS "${roots}")
  set_property(GLOBAL APPEND PROPERTY TELLORA_LIBRARIES ${name})
endfunction()

# The headers most files of the shared libraries include, precompiled once (in tellora_common) for
# them all.
set(TELLORA_LIBRARY_PRECOMPILED_HEADERS <algorithm> <functional> <memory> <optional> <string> <vector>
  <QApplication> <QByteArray> <QColor> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QImage> <QLabel>
  <QPainter> <QPointer> <QPushButton> <QString> <QStringList> <QTimer> <QUrl> <QWidget>)

# The static libraries of platform/, recorder/ and tools/ share precompiled headers of their own:
# they are built without the shared libraries' hidden symbols, so they cannot use those. Each set
# is compiled once, in a small library of the same flags: the standard library for all, Qt's core
# and picture classes as well for those that link Qt. Called once, after every folder was added.
function(tellora_static_precompiled_headers)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui)
  set(standard <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <functional> <memory> <mutex>
    <optional> <stdexcept> <string> <thread> <vector>)
  set(qt <QByteArray> <QColor> <QDir> <QFile> <QFileInfo> <QImage> <QPainter> <QString> <QStringList>
    <QUrl>)
  foreach(host tellora_static_pch tellora_static_pch_qt)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/${host}.cpp CONTENT "// Compiles the shared headers.\n")
    add_library(${host} STATIC ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
    target_precompile_headers(${host} PRIVATE ${standard})
  endforeach()
  target_link_libraries(tellora_static_pch_qt PRIVATE Qt6::Core Qt6::Gui)
  target_precompile_headers(tellora_static_pch_qt PRIVATE ${qt})
  get_property(libraries GLOBAL PROPERTY TELLORA_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    get_target_property(folder ${library} TELLORA_FOLDER)
    get_target_property(test ${library} TELLORA_TEST_SUPPORT)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT test AND folder MATCHES "^(platform|recorder|tools)(/|$)")
      _tellora_link_closure(${library} linked)
      # A library compiled with a package's macros, its own or passed on by a library it links,
      # cannot use them.
      get_target_property(own ${library} TELLORA_OWN_MACROS)
      _tellora_public_closure(${library} public)
      foreach(item IN LISTS public)
        if(item IN_LIST libraries)
          get_target_property(itemMacros ${item} TELLORA_PUBLIC_MACROS)
          if(itemMacros)
            set(own ON)
          endif()
        endif()
      endforeach()
      if(own)
        continue()
      elseif("Qt6::Gui" IN_LIST linked)
        target_precompile_headers(${library} REUSE_FROM tellora_static_pch_qt)
      else()
        target_precompile_headers(${library} REUSE_FROM tellora_static_pch)
      endif()
    endif()
  endforeach()
endfunction()

# The targets <target> links, directly or through the libraries it links.
function(_tellora_link_closure target out)
  set(pending ${target})
  set(seen "")
  list(LENGTH pending left)
  while(left GREATER 0)
    list(POP_FRONT pending item)
    if(NOT item IN_LIST seen AND TARGET ${item})
      list(APPEND seen ${item})
      _tellora_link_items(${item} items)
      list(APPEND pending ${items})
    endif()
    list(LENGTH pending left)
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The targets whose usage requirements reach <target>: those it links, and what they link
# publicly, in turn.
function(_tellora_public_closure target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  set(seen "")
  list(LENGTH pending left)
  while(left GREATER 0)
    list(POP_FRONT pending item)
    if(NOT item MATCHES "^\\$<LINK_ONLY:" AND NOT item IN_LIST seen AND TARGET ${item})
      list(APPEND seen ${item})
      get_target_property(items ${item} INTERFACE_LINK_LIBRARIES)
      if(items)
        list(APPEND pending ${items})
      endif()
    endif()
    list(LENGTH pending left)
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# tellora_test_support_folder(<folder>): a folder of test code without a library of its own
# (benchmarks), which may include anything and which only tests may include.
function(tellora_test_support_folder folder)
  set_property(GLOBAL APPEND PROPERTY TELLORA_TEST_SUPPORT_FOLDERS ${folder})
endfunction()

# The layer, its index in TELLORA_LAYERS, of a folder; -1 outside every layer.
function(_tellora_rank folder out)
  set(rank -1)
  set(index 0)
  foreach(layer IN LISTS TELLORA_LAYERS)
    string(REPLACE " " ";" areas "${layer}")
    foreach(area IN LISTS areas)
      if(folder STREQUAL area OR folder MATCHES "^${area}/")
        set(rank ${index})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# What a target links directly (private links too), as names.
function(_tellora_link_items target out)
  set(result "")
  get_target_property(type ${target} TYPE)
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(items ${target} ${property})
    if(items)
      foreach(item IN LISTS items)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        list(APPEND result ${item})
      endforeach()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The tellora_library targets a target links, directly.
function(_tellora_linked target out)
  get_property(libraries GLOBAL PROPERTY TELLORA_LIBRARIES)
  _tellora_link_items(${target} items)
  set(linked "")
  foreach(item IN LISTS items)
    if(item IN_LIST libraries)
      list(APPEND linked ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES linked)
  set(${out} ${linked} PARENT_SCOPE)
endfunction()

# Checks every library's links against the layers (a link to a higher layer, or to test support
# from code that is not, stops the configuration) and writes the layer table the include check
# reads to <build>/layers.txt. Called once, after every folder was added.
function(tellora_write_layers)
  set(text "# The layers of the tree and what each library folder uses, written by the build.\n")
  set(index 0)
  foreach(layer IN LISTS TELLORA_LAYERS)
    string(APPEND text "area ${index} ${layer}\n")
    math(EXPR index "${index} + 1")
  endforeach()
  get_property(libraries GLOBAL PROPERTY TELLORA_LIBRARIES)
  get_property(support GLOBAL PROPERTY TELLORA_TEST_SUPPORT_FOLDERS)
  set(roots "")
  set(folders "")
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} TELLORA_FOLDER)
    get_target_property(test ${library} TELLORA_TEST_SUPPORT)
    get_target_property(libraryRoots ${library} TELLORA_INCLUDE_ROOTS)
    list(APPEND roots ${libraryRoots})
    if(test)
      list(APPEND support ${folder})
    endif()
    _tellora_rank(${folder} rank)
    _tellora_linked(${library} linked)
    foreach(other IN LISTS linked)
      get_target_property(otherFolder ${other} TELLORA_FOLDER)
      get_target_property(otherTest ${other} TELLORA_TEST_SUPPORT)
      _tellora_rank(${otherFolder} otherRank)
      if(otherTest AND NOT test)
        message(SEND_ERROR "${library} (${folder}) links the test support ${other}")
      elseif(NOT test AND otherRank GREATER rank)
        message(SEND_ERROR "${library} (${folder}) links ${other} of the higher folder ${otherFolder}")
      endif()
      if(NOT otherFolder STREQUAL folder)
        list(APPEND uses_${folder} ${otherFolder})
      endif()
    endforeach()
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES roots)
  foreach(root IN LISTS roots)
    string(APPEND text "include-root ${root}\n")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  foreach(folder IN LISTS folders)
    set(uses ${uses_${folder}})
    if(uses)
      list(REMOVE_DUPLICATES uses)
      list(SORT uses)
    endif()
    string(REPLACE ";" " " uses "${uses}")
    string(APPEND text "folder ${folder} uses ${uses}\n")
  endforeach()
  list(REMOVE_DUPLICATES support)
  foreach(folder IN LISTS support)
    string(APPEND text "test-support ${folder}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${text}")
endfunction()
