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
# the libraries find their translations in <prefix>/share/vesk/translations,
# <prefix> being the folder above the library's own (skipping a multiarch
# folder). The build tree has the same layout under build/<preset>/.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_LIBEXECDIR must be relative to the prefix: "
                      "the libraries find the credential prompt from their own folder")
endif()
set(VESK_INSTALL_PROMPTDIR ${CMAKE_INSTALL_LIBEXECDIR}/vesk)
set(VESK_INSTALL_TRANSLATIONSDIR ${CMAKE_INSTALL_DATADIR}/vesk/translations)
set(VESK_PROMPT_OUTPUT_DIRECTORY ${Vesk_BINARY_DIR}/${VESK_INSTALL_PROMPTDIR})
set(VESK_TRANSLATIONS_OUTPUT_DIRECTORY ${Vesk_BINARY_DIR}/share/vesk/translations)
set(VESK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesk)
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

# The imported targets and plain libraries that a library is linked with, seen
# through the static, object and interface libraries of this project.
function(_vesk_linked_closure out target)
  set(_seen "")
  set(_found "")
  set(_queue ${target})
  while(_queue)
    list(POP_FRONT _queue _current)
    if(_current IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_current})
    set(_next "")
    if(TARGET ${_current})
      get_target_property(_imported ${_current} IMPORTED)
      get_target_property(_type ${_current} TYPE)
      if(NOT _current STREQUAL target AND (_imported OR _type STREQUAL "SHARED_LIBRARY"))
        list(APPEND _found ${_current})
        continue()
      endif()
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        _vesk_dependencies(_private ${_current} LINK_LIBRARIES)
        list(APPEND _next ${_private})
      endif()
      _vesk_dependencies(_interface ${_current} INTERFACE_LINK_LIBRARIES)
      list(APPEND _next ${_interface})
    elseif(NOT _current STREQUAL target)
      list(APPEND _found ${_current})
    endif()
    foreach(_item IN LISTS _next)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _item "${_item}")
      if(_item MATCHES "^\\$<" OR _item STREQUAL "vesk_build_flags")
        continue()
      endif()
      list(APPEND _queue ${_item})
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES _found)
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

# What pkg-config knows a dependency as: a module (Qt's, ours as vesk-<name>,
# or the system's), else the linker flags that stand for it.
set(_vesk_pkgconfig_modules
  "CURL::libcurl=libcurl" "ZLIB::ZLIB=zlib" "PkgConfig::VESK_XCB=xcb-ewmh xcb" "PkgConfig::ACE=ACE"
  "PkgConfig::TINYXML=tinyxml" "PkgConfig::CRYPTOPP=libcrypto++" "PkgConfig::VESK_CRYPTOPP=libcrypto++"
  "OpenSSL::SSL=libssl" "OpenSSL::Crypto=libcrypto")
function(_vesk_pkgconfig_names modules_out flags_out dependency)
  set(_modules "")
  set(_flags "")
  if(dependency MATCHES "^Qt5::(.+)$")
    set(_modules "Qt5${CMAKE_MATCH_1}")
  elseif(dependency IN_LIST VESK_INSTALLED_LIBRARIES)
    string(TOLOWER "vesk-${dependency}" _modules)
  elseif(dependency STREQUAL "Threads::Threads")
    set(_flags "-pthread")
  elseif(dependency MATCHES "^Boost::(.+)$")
    set(_flags "-lboost_${CMAKE_MATCH_1}")
  elseif(NOT TARGET ${dependency} AND dependency MATCHES "^[A-Za-z0-9_+-]+$")
    set(_flags "-l${dependency}")
  else()
    foreach(_entry IN LISTS _vesk_pkgconfig_modules)
      if(_entry MATCHES "^([^=]+)=(.*)$" AND CMAKE_MATCH_1 STREQUAL dependency)
        string(REPLACE " " ";" _modules "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    if(NOT _modules)
      message(WARNING "pkg-config files: no module is known for ${dependency}")
    endif()
  endif()
  set(${modules_out} "${_modules}" PARENT_SCOPE)
  set(${flags_out} "${_flags}" PARENT_SCOPE)
endfunction()

# Writes vesk-<name>.pc for a library. What its headers need is in Requires;
# what only its code needs is in Requires.private and Libs.private. Qt that
# only a library's C++ interface needs is in Requires as well: pkg-config
# cannot tell a C host from a C++ one.
function(_vesk_write_pkgconfig library)
  string(TOLOWER "vesk-${library}" _module)
  _vesk_dependencies(_public ${library} INTERFACE_LINK_LIBRARIES)
  get_target_property(_cxx_qt ${library} VESK_CXX_QT)
  if(_cxx_qt)
    list(APPEND _public ${_cxx_qt})
  endif()
  set(_requires "")
  set(_libs_extra "")
  foreach(_dependency IN LISTS _public)
    if(_dependency MATCHES "^\\$<")
      continue()
    endif()
    _vesk_pkgconfig_names(_modules _flags "${_dependency}")
    list(APPEND _requires ${_modules})
    if(_flags)
      string(APPEND _libs_extra " ${_flags}")
    endif()
  endforeach()
  _vesk_linked_closure(_linked ${library})
  set(_requires_private "")
  set(_libs_private "")
  foreach(_dependency IN LISTS _linked)
    _vesk_pkgconfig_names(_modules _flags "${_dependency}")
    foreach(_name IN LISTS _modules)
      if(NOT _name IN_LIST _requires)
        list(APPEND _requires_private ${_name})
      endif()
    endforeach()
    list(APPEND _libs_private ${_flags})
  endforeach()
  foreach(_list _requires _requires_private _libs_private)
    list(REMOVE_DUPLICATES ${_list})
    list(JOIN ${_list} " " ${_list})
  endforeach()
  # pkg-config finds the prefix from the file's own folder.
  file(RELATIVE_PATH _to_prefix ${CMAKE_INSTALL_PREFIX}/${VESK_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" _to_prefix "${_to_prefix}")
  set(_file ${Vesk_BINARY_DIR}/pkgconfig/${_module}.pc)
  file(CONFIGURE OUTPUT ${_file} CONTENT [=[
prefix=${pcfiledir}/@_to_prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: @_module@
Description: Vesk library @library@
Version: @PROJECT_VERSION@
Requires: @_requires@
Requires.private: @_requires_private@
Cflags: -I${includedir}
Libs: -L${libdir} -l@library@@_libs_extra@
Libs.private: @_libs_private@
]=] @ONLY)
  install(FILES ${_file} DESTINATION ${VESK_INSTALL_PKGCONFIGDIR} COMPONENT Development)
endfunction()

# Installs one library with its headers, its own export file of the CMake
# package and its pkg-config file.
function(_vesk_install_library library)
  get_target_property(_source_dir ${library} SOURCE_DIR)
  get_target_property(_binary_dir ${library} BINARY_DIR)
  set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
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
    set_target_properties(vesk-credential-prompt PROPERTIES INSTALL_RPATH "$ORIGIN/${_prompt_to_lib}")
    install(TARGETS vesk-credential-prompt RUNTIME DESTINATION ${VESK_INSTALL_PROMPTDIR} COMPONENT Runtime)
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
