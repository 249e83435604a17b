# Helpers that give every target of the project the same shape.
include(GenerateExportHeader)

# vesk_shared_library(NAME EXPORT_MACRO <MACRO> SOURCES ...)
# A shared library with hidden visibility whose public symbols carry the
# generated macro from <NAME>_export.h.
function(vesk_shared_library name)
  cmake_parse_arguments(ARG "" "EXPORT_MACRO" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  string(TOLOWER ${name} _lower)
  generate_export_header(${name}
    EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/export/${name}/${_lower}_export.h)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/export>)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  target_link_libraries(${name} PRIVATE vesk_build_flags)
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endfunction()

# vesk_static_library(NAME SOURCES ...): code linked into the shared libraries.
function(vesk_static_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vesk_build_flags)
endfunction()

# vesk_program(NAME SOURCES ...)
function(vesk_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vesk_build_flags)
endfunction()

# vesk_default_version_scripts(TARGET...): links each shared library that has
# no version script of its own with cmake/vesk-library.map. Called once every
# library's folder has been read.
function(vesk_default_version_scripts)
  set(_map ${CMAKE_SOURCE_DIR}/cmake/vesk-library.map)
  foreach(_target IN LISTS ARGN)
    if(NOT TARGET ${_target})
      continue()
    endif()
    get_target_property(_options ${_target} LINK_OPTIONS)
    if(_options MATCHES "--version-script")
      continue()
    endif()
    target_link_options(${_target} PRIVATE -Wl,--version-script=${_map})
    set_property(TARGET ${_target} APPEND PROPERTY LINK_DEPENDS ${_map})
  endforeach()
endfunction()
