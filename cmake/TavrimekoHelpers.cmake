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

# tv_library(<name> [DEPS <targets>...])
# Builds every .cpp/.h directly in the calling folder (sub folders add their own).
function(tv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  tv_watch_sources(${name} "${sources}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tv_apply_common(${name})
endfunction()

# tv_test_program(<name> [DEPS <targets>...])
# One GoogleTest program from the sources of the calling folder and tests/common.
function(tv_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  tv_watch_sources(${name} "${sources}")
  target_link_libraries(${name} PRIVATE tv_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  tv_apply_common(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
               TIMEOUT 300)
endfunction()

# tv_bench(<name> SOURCES <files> [DEPS <targets>...])
function(tv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  tv_apply_common(${name})
endfunction()
