# Turns the table of deployment settings into cache variables and a header
# with their built-in values. The table is the only list of settings.
set(_vesk_settings_table ${PROJECT_SOURCE_DIR}/platform/include/platform/settings_table.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_vesk_settings_table})
file(STRINGS ${_vesk_settings_table} _vesk_setting_lines REGEX "^VESK_SETTING\\(")

set(_vesk_builtin "// Generated from settings_table.h and the CMake cache. Do not edit.\n#pragma once\n")
foreach(_line IN LISTS _vesk_setting_lines)
  if(NOT _line MATCHES "^VESK_SETTING\\(([A-Z0-9_]+), \"([^\"]*)\", (Runtime|BuildOnly), \"([^\"]*)\"\\)")
    message(FATAL_ERROR "Malformed line in settings_table.h: ${_line}")
  endif()
  set(_name ${CMAKE_MATCH_1})
  set(VESK_${_name} "${CMAKE_MATCH_2}" CACHE STRING "${CMAKE_MATCH_4}")
  set(_value "${VESK_${_name}}")
  string(REPLACE "\\" "\\\\" _value "${_value}")
  string(REPLACE "\"" "\\\"" _value "${_value}")
  string(APPEND _vesk_builtin "#define VESK_BUILTIN_${_name} \"${_value}\"\n")
endforeach()

set(VESK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${VESK_GENERATED_DIR}/vesk_builtin_settings.h CONTENT "${_vesk_builtin}" @ONLY)
