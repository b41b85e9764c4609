# Shared helpers: every folder is one static library built from the sources
# found in it, so adding a file never means editing a CMakeLists.txt.

set(TV_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# Moc must run again when the globbed file list changes (a new file with
# Q_OBJECT), which autogen does not notice by itself. Autogen reruns when a
# file it ran moc on changes, so each target gets a small generated header
# with a Q_NAMESPACE (which moc processes) holding the list's hash.
function(tv_watch_sources target sources)
  string(SHA1 hash "${sources}")
  string(MAKE_C_IDENTIFIER "${target}" ident)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources_stamp.h)
  file(CONFIGURE OUTPUT ${stamp} CONTENT "// ${hash}
#pragma once
#include <QtCore/QObject>
namespace TvSourcesStamp_${ident} {
Q_NAMESPACE
}
")
  target_sources(${target} PRIVATE ${stamp})
endfunction()

function(tv_apply_common target)
  target_compile_options(${target} PRIVATE ${TV_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(TV_USE_PCH)
    target_precompile_headers(${target} PRIVATE
      <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList>
      <QtCore/QHash> <QtCore/QMap> <QtCore/QObject> <QtCore/QDateTime>
      <functional> <memory> <vector> <string>)
  endif()
endfunction()

# The core line. A folder's library is a core library: it links Qt Core and
# Qt Gui at most, never Qt Widgets, so that storage, data modules,
# calculations, drawings and report layouts run and are tested without a
# window. Widget code lives beside it in a ui/ sub folder with its own
# library, <lib>_ui (base/kernel/ui -> base_kernel_ui), marked UI; so are the
# whole-widget folders (platform/vcl, base/controls, base/forms, shell,
# setup). Core test programs run under a main without a widget application.
# tv_check_core_line(), called once every target exists, fails the
# configuration when a core library or core test program links Widgets,
# directly or through its dependencies.

# tv_library(<name> [UI] [DEPS <targets>...])
# Builds every .cpp/.h directly in the calling folder (sub folders add their own).
function(tv_library name)
  cmake_parse_arguments(ARG "UI" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  tv_watch_sources(${name} "${sources}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tv_apply_common(${name})
  if(NOT ARG_UI)
    set_property(GLOBAL APPEND PROPERTY TV_CORE_TARGETS ${name})
  endif()
endfunction()

# Test folders that hold widget tests: any folder named ui, and the folders
# that mirror the whole-widget libraries.
set(TV_WIDGET_TEST_FOLDERS ui vcl controls forms)

# tv_test_program(<name> CORE|GUI|UI [ALL] [SOURCES <files>...] [DEPS <targets>...])
# One GoogleTest program with the main of its kind:
#   CORE  QCoreApplication;
#   GUI   QGuiApplication on the offscreen platform, for tests that paint;
#   UI    the window layer's application, for widget tests.
# CORE and GUI programs take the test sources under the calling folder outside
# the widget test folders, and link no widgets (checked); UI programs take
# those inside them, or every source with ALL (a folder that is all
# widgets). A sub folder with a CMakeLists.txt of its own is left to it.
# SOURCES adds files (a shared fixture) relative to the folder.
function(tv_test_program name)
  cmake_parse_arguments(ARG "CORE;GUI;UI;ALL" "" "SOURCES;DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(sources)
  foreach(file ${all_sources})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${file})
    get_filename_component(dir ${rel} DIRECTORY)
    string(REPLACE "/" ";" parts "${dir}")
    set(widget FALSE)
    set(own FALSE)
    set(prefix ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(part ${parts})
      if(part IN_LIST TV_WIDGET_TEST_FOLDERS)
        set(widget TRUE)
      endif()
      string(APPEND prefix /${part})
      if(EXISTS ${prefix}/CMakeLists.txt)
        set(own TRUE)
      endif()
    endforeach()
    if(own)
      # A sub folder with a CMakeLists.txt makes a program of its own.
    elseif(ARG_ALL OR (ARG_UI AND widget) OR (NOT ARG_UI AND NOT widget))
      list(APPEND sources ${file})
    endif()
  endforeach()
  foreach(file ${ARG_SOURCES})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  if(ARG_UI)
    set(main tv_testmain_ui)
  elseif(ARG_GUI)
    set(main tv_testmain_gui)
  elseif(ARG_CORE)
    set(main tv_testmain_core)
  else()
    message(FATAL_ERROR "tv_test_program(${name}): say CORE, GUI or UI")
  endif()
  add_executable(${name} ${sources})
  tv_watch_sources(${name} "${sources}")
  target_link_libraries(${name} PRIVATE ${main} tv_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  tv_apply_common(${name})
  if(NOT ARG_UI)
    set_property(GLOBAL APPEND PROPERTY TV_CORE_TARGETS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One variable only: the discovery passes the properties on as one flat
    # list, so a second would become a property name. The test mains choose
    # the offscreen platform themselves and find tests/data from the sources.
    PROPERTIES ENVIRONMENT "TV_PG_TEST_DIR=${TV_PG_TEST_DIR}"
               FIXTURES_REQUIRED tv_pgserver
               TIMEOUT 300)
endfunction()

# The targets `target` links, directly or through its dependencies, into `out`.
function(tv_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links)
    set(properties INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property ${properties})
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    foreach(link ${links})
      # Names inside generator expressions ($<LINK_ONLY:Qt6::Gui>) count too.
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" names "${link}")
      foreach(n ${names})
        if(TARGET ${n} AND NOT n IN_LIST seen)
          list(APPEND queue ${n})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a core target reaches Qt Widgets.
function(tv_check_core_line)
  get_property(core GLOBAL PROPERTY TV_CORE_TARGETS)
  set(bad)
  foreach(target ${core})
    tv_link_closure(${target} closure)
    foreach(dep ${closure})
      if(dep MATCHES "^Qt[0-9]*::Widgets$")
        list(APPEND bad ${target})
      endif()
    endforeach()
  endforeach()
  if(bad)
    message(FATAL_ERROR "These core targets link Qt Widgets (directly or through a dependency): ${bad}. "
                        "Widget code goes in a ui/ library (see cmake/TavrimekoHelpers.cmake).")
  endif()
endfunction()

# The include line. The top folders stand in this order, and a file includes
# only from its own folder and the folders before it: the platform layers
# never reach into the program (base and above), base never into the drawing,
# and so on. tv_check_include_layers(<source dir> <out>) puts every include
# that reaches upward, as "file: line", into <out>; the configuration fails
# on any, and the test tv_include_layers (cmake/CheckIncludeLayers.cmake)
# checks the sources again each time the tests run.
set(TV_INCLUDE_LAYERS platform base drawing takeoff reports shell)

function(tv_check_include_layers root out)
  set(bad)
  set(above ${TV_INCLUDE_LAYERS})
  foreach(layer ${TV_INCLUDE_LAYERS})
    list(REMOVE_ITEM above ${layer})
    if(NOT above)
      break()
    endif()
    string(REPLACE ";" "|" alternatives "${above}")
    file(GLOB_RECURSE files ${root}/${layer}/*.h ${root}/${layer}/*.cpp)
    foreach(file ${files})
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})/")
      foreach(line ${lines})
        file(RELATIVE_PATH rel ${root} ${file})
        string(STRIP "${line}" line)
        list(APPEND bad "${rel}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${bad} PARENT_SCOPE)
endfunction()

# tv_bench(<name> SOURCES <files> [DEPS <targets>...])
function(tv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  tv_apply_common(${name})
endfunction()
