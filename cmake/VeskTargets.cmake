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
  # The public headers are C++17 (a C interface is unaffected).
  target_compile_features(${name} PUBLIC cxx_std_17)
  target_link_libraries(${name} PRIVATE vesk_build_flags)
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  # The name a host uses, installed or through add_subdirectory().
  add_library(Vesk::${name} ALIAS ${name})
endfunction()

# vesk_cxx_interface_qt(NAME QT-TARGET...)
# For a library with a C interface beside its C++ one: the Qt targets are
# linked privately, and only C++ code of a host gets their include folders,
# definitions and options and links them. A C host gets none of Qt's flags.
# In the build tree Qt's properties are read through a target of this
# project (Qt's own targets are not seen in a host's folders when this tree is
# a subproject). The targets are kept in the property VESK_CXX_QT for the
# package files.
function(vesk_cxx_interface_qt name)
  target_link_libraries(${name} PRIVATE ${ARGN})
  add_library(${name}_cxx_qt INTERFACE)
  target_link_libraries(${name}_cxx_qt INTERFACE ${ARGN})
  foreach(_qt IN LISTS ARGN)
    target_link_libraries(${name} INTERFACE "$<$<LINK_LANGUAGE:CXX>:${_qt}>")
  endforeach()
  foreach(_property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set_property(TARGET ${name} APPEND PROPERTY INTERFACE_${_property}
      "$<$<COMPILE_LANGUAGE:CXX>:$<BUILD_INTERFACE:$<TARGET_PROPERTY:${name}_cxx_qt,INTERFACE_${_property}>>>")
    foreach(_qt IN LISTS ARGN)
      set_property(TARGET ${name} APPEND PROPERTY INTERFACE_${_property}
        "$<$<COMPILE_LANGUAGE:CXX>:$<INSTALL_INTERFACE:$<TARGET_PROPERTY:${_qt},INTERFACE_${_property}>>>")
    endforeach()
  endforeach()
  set_property(TARGET ${name} APPEND PROPERTY VESK_CXX_QT ${ARGN})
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
  set(_map ${Vesk_SOURCE_DIR}/cmake/vesk-library.map)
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
