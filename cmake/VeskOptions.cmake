# Compiler warnings and sanitizers for every target of the project.
option(VESK_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(VESK_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined or thread")

add_library(vesk_build_flags INTERFACE)
target_compile_options(vesk_build_flags INTERFACE -Wall -Wextra)
if(VESK_WARNINGS_AS_ERRORS)
  target_compile_options(vesk_build_flags INTERFACE -Werror)
endif()

if(VESK_SANITIZE)
  list(JOIN VESK_SANITIZE "," _vesk_sanitizers)
  add_compile_options(-fsanitize=${_vesk_sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_vesk_sanitizers})
  if("thread" IN_LIST VESK_SANITIZE)
    # Boost.Asio's fences, inlined from its headers, draw gcc's warning that
    # the thread sanitizer does not model them; the code of ours uses none.
    add_compile_options(-Wno-tsan)
  endif()
  if("undefined" IN_LIST VESK_SANITIZE)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
