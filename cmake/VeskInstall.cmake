# Installation: versioned libraries, public headers, the credential prompt,
# a CMake package (find_package(Vesk) gives Vesk::<library>) and pkg-config
# files. Every path inside the installed tree is relative to the tree itself,
# so a copy works from any prefix.
include(CMakePackageConfigHelpers)

# The libraries a host links, and the support libraries their public
# interfaces need. A library that the build does not make is left out.
set(VESK_INSTALLED_LIBRARIES Enrolwise Meterly veskQ7Services kvohost kvopipe kvobase kvoui)

# The platform layer finds the credential prompt in <prefix>/<libexec>/vesk and
# the libraries find their translations in <prefix>/share/vesk/translations,
# <prefix> being the folder above the library's own (skipping a multiarch
# folder). The build tree has the same layout under build/<preset>/.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_LIBEXECDIR must be relative to the prefix: "
                      "the libraries find the credential prompt from their own folder")
endif()
set(VESK_INSTALL_PROMPTDIR ${CMAKE_INSTALL_LIBEXECDIR}/vesk)
set(VESK_INSTALL_TRANSLATIONSDIR ${CMAKE_INSTALL_DATADIR}/vesk/translations)
set(VESK_PROMPT_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${VESK_INSTALL_PROMPTDIR})
set(VESK_TRANSLATIONS_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/share/vesk/translations)
set(VESK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)
set(VESK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The public link dependencies of a target as plain names (without the
# markers that CMake adds for calls made in another folder).
function(_vesk_public_dependencies out target)
  get_target_property(_public ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT _public)
    set(_public "")
  endif()
  list(FILTER _public EXCLUDE REGEX "^::@")
  set(${out} "${_public}" PARENT_SCOPE)
endfunction()

# The pkg-config module of a target: Qt's own modules, ours as vesk-<name>.
function(_vesk_pkgconfig_module out dependency)
  if(dependency MATCHES "^Qt5::(.+)$")
    set(${out} "Qt5${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(dependency IN_LIST VESK_INSTALLED_LIBRARIES)
    string(TOLOWER "vesk-${dependency}" _module)
    set(${out} "${_module}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Writes vesk-<name>.pc for a library: its public dependencies become Requires.
function(_vesk_write_pkgconfig library)
  string(TOLOWER "vesk-${library}" _module)
  _vesk_public_dependencies(_public ${library})
  set(_requires "")
  set(_libs_extra "")
  foreach(_dependency IN LISTS _public)
    if(_dependency STREQUAL "Threads::Threads")
      string(APPEND _libs_extra " -pthread")
      continue()
    endif()
    _vesk_pkgconfig_module(_required "${_dependency}")
    if(_required)
      list(APPEND _requires ${_required})
    elseif(NOT _dependency MATCHES "^\\$<LINK_ONLY:")
      message(WARNING "${_module}.pc: no pkg-config module for the public dependency ${_dependency}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _requires)
  list(JOIN _requires " " _requires)
  # pkg-config finds the prefix from the file's own folder.
  file(RELATIVE_PATH _to_prefix ${CMAKE_INSTALL_PREFIX}/${VESK_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" _to_prefix "${_to_prefix}")
  set(_file ${CMAKE_BINARY_DIR}/pkgconfig/${_module}.pc)
  file(CONFIGURE OUTPUT ${_file} CONTENT [=[
prefix=${pcfiledir}/@_to_prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: @_module@
Description: Vesk library @library@
Version: @PROJECT_VERSION@
Requires: @_requires@
Cflags: -I${includedir}
Libs: -L${libdir} -l@library@@_libs_extra@
]=] @ONLY)
  install(FILES ${_file} DESTINATION ${VESK_INSTALL_PKGCONFIGDIR})
endfunction()

# Installs one library with its headers and its share of the package files.
function(_vesk_install_library library)
  get_target_property(_source_dir ${library} SOURCE_DIR)
  get_target_property(_binary_dir ${library} BINARY_DIR)
  set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${library} EXPORT VeskTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(IS_DIRECTORY ${_source_dir}/include)
    install(DIRECTORY ${_source_dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  if(IS_DIRECTORY ${_binary_dir}/export)
    install(DIRECTORY ${_binary_dir}/export/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  _vesk_write_pkgconfig(${library})
endfunction()

# Called once every target exists.
function(vesk_install_package)
  set(_installed "")
  set(_qt_components "")
  set(_needs_threads OFF)
  foreach(_library IN LISTS VESK_INSTALLED_LIBRARIES)
    if(NOT TARGET ${_library})
      continue()
    endif()
    _vesk_install_library(${_library})
    list(APPEND _installed ${_library})
    _vesk_public_dependencies(_public ${_library})
    foreach(_dependency IN LISTS _public)
      if(_dependency MATCHES "^Qt5::(.+)$")
        list(APPEND _qt_components ${CMAKE_MATCH_1})
      elseif(_dependency STREQUAL "Threads::Threads")
        set(_needs_threads ON)
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _qt_components)

  if(TARGET vesk-credential-prompt)
    file(RELATIVE_PATH _prompt_to_lib ${CMAKE_INSTALL_PREFIX}/${VESK_INSTALL_PROMPTDIR}
         ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(vesk-credential-prompt PROPERTIES INSTALL_RPATH "$ORIGIN/${_prompt_to_lib}")
    install(TARGETS vesk-credential-prompt RUNTIME DESTINATION ${VESK_INSTALL_PROMPTDIR})
  endif()

  # Programs that the libraries' folders install into bin/ find the libraries
  # from there.
  file(RELATIVE_PATH _bin_to_lib ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  foreach(_program IN ITEMS vesk-uihost vesk-request)
    if(TARGET ${_program})
      set_target_properties(${_program} PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
    endif()
  endforeach()

  if(NOT _installed)
    return()
  endif()
  install(EXPORT VeskTargets NAMESPACE Vesk:: DESTINATION ${VESK_INSTALL_CMAKEDIR})
  set(VESK_PACKAGE_COMPONENTS ${_installed})
  set(VESK_PACKAGE_QT_COMPONENTS ${_qt_components})
  set(VESK_PACKAGE_NEEDS_THREADS ${_needs_threads})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VeskConfig.cmake.in
    ${CMAKE_BINARY_DIR}/package/VeskConfig.cmake
    INSTALL_DESTINATION ${VESK_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VeskConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/package/VeskConfig.cmake
                ${CMAKE_BINARY_DIR}/package/VeskConfigVersion.cmake
          DESTINATION ${VESK_INSTALL_CMAKEDIR})
endfunction()
