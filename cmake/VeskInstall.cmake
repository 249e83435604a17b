# Installation: versioned libraries, public headers, the credential prompt,
# a CMake package (find_package(Vesk) gives Vesk::<library>) and pkg-config
# files. Every path inside the installed tree is relative to the tree itself,
# so a copy works from any prefix. Each rule belongs to the install component
# Runtime (libraries, programs, translations, data) or Development (headers,
# link names, package files), so that packagers can split them:
#   cmake --install build --component Runtime
include(CMakePackageConfigHelpers)

# The libraries a host links, and the support libraries their public
# interfaces need. A library that the build does not make is left out.
set(VESK_INSTALLED_LIBRARIES Enrolwise Meterly veskQ7Services kvohost kvopipe kvobase kvoui)

# The platform layer finds the credential prompt in <prefix>/<libexec>/vesk and
# the libraries find their translations and pages in <prefix>/<datadir>/vesk,
# <prefix> being the folder above the library's own (skipping a multiarch
# folder); both folders are built into the platform layer (VESK_LIBEXECDIR,
# VESK_DATADIR). The build tree has the same layout under build/<preset>/.
# An installation follows CMAKE_INSTALL_LIBEXECDIR and DATADIR, and refuses
# values the libraries cannot follow; a build that installs nothing (inside a
# host's build, by default) keeps the usual folders whatever the host's are.
if(VESK_INSTALL)
  foreach(_folder IN ITEMS LIBDIR LIBEXECDIR DATADIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_folder}}")
      message(FATAL_ERROR "CMAKE_INSTALL_${_folder} must be relative to the prefix: the libraries find "
                          "the credential prompt, their translations and pages from their own folder")
    endif()
  endforeach()
  if(NOT CMAKE_INSTALL_LIBDIR MATCHES "^[^/]+(/[^/]*-linux-[^/]*)?$")
    message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR must be one folder below the prefix, or a multiarch folder "
                        "below that: the libraries take the folder above it as their prefix")
  endif()
  set(VESK_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR})
  set(VESK_DATADIR ${CMAKE_INSTALL_DATADIR})
else()
  set(VESK_LIBEXECDIR libexec)
  set(VESK_DATADIR share)
endif()
set(VESK_INSTALL_PROMPTDIR ${VESK_LIBEXECDIR}/vesk)
set(VESK_INSTALL_VESKDATADIR ${VESK_DATADIR}/vesk)
set(VESK_INSTALL_TRANSLATIONSDIR ${VESK_INSTALL_VESKDATADIR}/translations)
set(VESK_PROMPT_OUTPUT_DIRECTORY ${Vesk_BINARY_DIR}/${VESK_INSTALL_PROMPTDIR})
set(VESK_DATA_OUTPUT_DIRECTORY ${Vesk_BINARY_DIR}/${VESK_INSTALL_VESKDATADIR})
set(VESK_TRANSLATIONS_OUTPUT_DIRECTORY ${Vesk_BINARY_DIR}/${VESK_INSTALL_TRANSLATIONSDIR})
set(VESK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)

# A copy installed elsewhere finds its libraries through RUNPATHs relative to
# $ORIGIN, so that it works from any prefix. Installed into a folder the
# system searches anyway (prefix /usr), the libraries and programs carry no
# RUNPATH, as the system's own do.
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES OR
   CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(VESK_INSTALL_RELATIVE_RUNPATH OFF)
else()
  set(VESK_INSTALL_RELATIVE_RUNPATH ON)
endif()
# Sets the installed RUNPATH of TARGET to $ORIGIN/RELATIVE (or none, above).
function(_vesk_install_runpath target relative)
  if(VESK_INSTALL_RELATIVE_RUNPATH)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN${relative}")
  endif()
endfunction()
set(VESK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The link dependencies of a target as plain names (without the markers that
# CMake adds for calls made in another folder).
function(_vesk_dependencies out target property)
  get_target_property(_dependencies ${target} ${property})
  if(NOT _dependencies)
    set(_dependencies "")
  endif()
  list(FILTER _dependencies EXCLUDE REGEX "^::@")
  set(${out} "${_dependencies}" PARENT_SCOPE)
endfunction()

# What pkg-config knows a dependency of a library's interface as: a module
# (Qt's, or ours as vesk-<name>), else the linker flags that stand for it.
function(_vesk_pkgconfig_names modules_out flags_out dependency)
  set(_modules "")
  set(_flags "")
  if(dependency MATCHES "^Qt5::(.+)$")
    set(_modules "Qt5${CMAKE_MATCH_1}")
  elseif(dependency IN_LIST VESK_INSTALLED_LIBRARIES)
    string(TOLOWER "vesk-${dependency}" _modules)
  elseif(dependency STREQUAL "Threads::Threads")
    set(_flags "-pthread")
  elseif(NOT TARGET ${dependency} AND dependency MATCHES "^[A-Za-z0-9_+-]+$")
    set(_flags "-l${dependency}")
  else()
    message(WARNING "pkg-config files: no module is known for ${dependency}")
  endif()
  set(${modules_out} "${_modules}" PARENT_SCOPE)
  set(${flags_out} "${_flags}" PARENT_SCOPE)
endfunction()

# Writes the pkg-config file MODULE for LIBRARY, whose interface needs the
# DEPENDENCY... that follow. Only shared libraries are installed: what only a
# library's own code links is found by the dynamic linker from the library
# itself, so no file names it (no Requires.private, which pkgconf would also
# read for --cflags and so ask for every implementation dependency's .pc).
function(_vesk_write_pkgconfig_file module library description)
  set(_requires "")
  set(_libs_extra "")
  foreach(_dependency IN LISTS ARGN)
    if(_dependency MATCHES "^\\$<")
      continue()
    endif()
    _vesk_pkgconfig_names(_modules _flags "${_dependency}")
    list(APPEND _requires ${_modules})
    if(_flags)
      string(APPEND _libs_extra " ${_flags}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _requires)
  list(JOIN _requires " " _requires)
  # pkg-config finds the prefix from the file's own folder.
  file(RELATIVE_PATH _to_prefix ${CMAKE_INSTALL_PREFIX}/${VESK_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" _to_prefix "${_to_prefix}")
  set(_file ${Vesk_BINARY_DIR}/pkgconfig/${module}.pc)
  file(CONFIGURE OUTPUT ${_file} CONTENT [=[
prefix=${pcfiledir}/@_to_prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: @module@
Description: @description@
Version: @PROJECT_VERSION@
Requires: @_requires@
Cflags: -I${includedir}
Libs: -L${libdir} -l@library@@_libs_extra@
]=] @ONLY)
  install(FILES ${_file} DESTINATION ${VESK_INSTALL_PKGCONFIGDIR} COMPONENT Development)
endfunction()

# Writes vesk-<name>.pc for a library: what its headers need is in Requires,
# with the Qt that only its C++ interface needs. A library with a C interface
# beside that also gets vesk-<name>-c.pc, without that Qt: pkg-config cannot
# tell a C host from a C++ one.
function(_vesk_write_pkgconfig library)
  string(TOLOWER "vesk-${library}" _module)
  _vesk_dependencies(_public ${library} INTERFACE_LINK_LIBRARIES)
  get_target_property(_cxx_qt ${library} VESK_CXX_QT)
  if(_cxx_qt)
    _vesk_write_pkgconfig_file(${_module}-c ${library} "Vesk library ${library}, its C interface" ${_public})
    list(APPEND _public ${_cxx_qt})
  endif()
  _vesk_write_pkgconfig_file(${_module} ${library} "Vesk library ${library}" ${_public})
endfunction()

# Installs one library with its headers, its own export file of the CMake
# package and its pkg-config file.
function(_vesk_install_library library)
  get_target_property(_source_dir ${library} SOURCE_DIR)
  get_target_property(_binary_dir ${library} BINARY_DIR)
  _vesk_install_runpath(${library} "")
  install(TARGETS ${library} EXPORT Vesk${library}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(IS_DIRECTORY ${_source_dir}/include)
    install(DIRECTORY ${_source_dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
  endif()
  if(IS_DIRECTORY ${_binary_dir}/export)
    install(DIRECTORY ${_binary_dir}/export/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
  endif()
  install(EXPORT Vesk${library}Targets NAMESPACE Vesk:: DESTINATION ${VESK_INSTALL_CMAKEDIR}
    COMPONENT Development)
  _vesk_write_pkgconfig(${library})
endfunction()

# Called once every target exists.
function(vesk_install_package)
  set(_installed "")
  # Per component, as lists in the package configuration: the other
  # components it needs, its Qt modules (those only C++ code needs apart),
  # whether it needs Threads.
  set(VESK_PACKAGE_COMPONENT_TABLE "")
  foreach(_library IN LISTS VESK_INSTALLED_LIBRARIES)
    if(NOT TARGET ${_library})
      continue()
    endif()
    _vesk_install_library(${_library})
    list(APPEND _installed ${_library})
    _vesk_dependencies(_public ${_library} INTERFACE_LINK_LIBRARIES)
    set(_components "")
    set(_qt "")
    set(_threads OFF)
    foreach(_dependency IN LISTS _public)
      if(_dependency MATCHES "^Qt5::(.+)$")
        list(APPEND _qt ${CMAKE_MATCH_1})
      elseif(_dependency STREQUAL "Threads::Threads")
        set(_threads ON)
      elseif(_dependency IN_LIST VESK_INSTALLED_LIBRARIES)
        list(APPEND _components ${_dependency})
      endif()
    endforeach()
    set(_cxx_qt "")
    get_target_property(_cxx_qt_targets ${_library} VESK_CXX_QT)
    foreach(_dependency IN LISTS _cxx_qt_targets)
      if(_dependency MATCHES "^Qt5::(.+)$")
        list(APPEND _cxx_qt ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(APPEND VESK_PACKAGE_COMPONENT_TABLE
      "set(_vesk_needs_${_library} \"${_components}\")\n"
      "set(_vesk_qt_${_library} \"${_qt}\")\n"
      "set(_vesk_cxx_qt_${_library} \"${_cxx_qt}\")\n"
      "set(_vesk_threads_${_library} ${_threads})\n")
  endforeach()

  if(TARGET vesk-credential-prompt)
    file(RELATIVE_PATH _prompt_to_lib ${CMAKE_INSTALL_PREFIX}/${VESK_INSTALL_PROMPTDIR}
         ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    _vesk_install_runpath(vesk-credential-prompt "/${_prompt_to_lib}")
    install(TARGETS vesk-credential-prompt RUNTIME DESTINATION ${VESK_INSTALL_PROMPTDIR} COMPONENT Runtime)
  endif()

  # Programs that the libraries' folders install into bin/ find the libraries
  # from there.
  file(RELATIVE_PATH _bin_to_lib ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  foreach(_program IN ITEMS vesk-uihost vesk-request)
    if(TARGET ${_program})
      _vesk_install_runpath(${_program} "/${_bin_to_lib}")
    endif()
  endforeach()

  if(NOT _installed)
    return()
  endif()
  set(VESK_PACKAGE_COMPONENTS ${_installed})
  configure_package_config_file(${Vesk_SOURCE_DIR}/cmake/VeskConfig.cmake.in
    ${Vesk_BINARY_DIR}/package/VeskConfig.cmake
    INSTALL_DESTINATION ${VESK_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${Vesk_BINARY_DIR}/package/VeskConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${Vesk_BINARY_DIR}/package/VeskConfig.cmake
                ${Vesk_BINARY_DIR}/package/VeskConfigVersion.cmake
          DESTINATION ${VESK_INSTALL_CMAKEDIR} COMPONENT Development)
endfunction()
