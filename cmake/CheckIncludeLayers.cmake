# cmake -DTV_SOURCE_DIR=<checkout> -P CheckIncludeLayers.cmake: fails when a
# file includes from a folder above its own (see tv_check_include_layers).
include(${CMAKE_CURRENT_LIST_DIR}/TavrimekoHelpers.cmake)
tv_check_include_layers(${TV_SOURCE_DIR} bad)
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "These includes reach a folder above their own:\n  ${text}")
endif()
