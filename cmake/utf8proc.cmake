# utf8proc, for the widths of characters: Debian's libutf8proc-dev on Linux.
# The Windows programs are built from utf8proc's own sources, given as
# ALBINATE_UTF8PROC_SOURCE (a folder holding utf8proc.c), since Debian ships
# no MinGW-w64 build of it.
add_library(utf8proc_widths INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(ALBINATE_UTF8PROC_SOURCE "${PROJECT_SOURCE_DIR}/build/utf8proc-source" CACHE PATH
      "utf8proc's sources, for the Windows programs")
  if(NOT EXISTS "${ALBINATE_UTF8PROC_SOURCE}/utf8proc.c")
    message(FATAL_ERROR "utf8proc's sources are missing from ${ALBINATE_UTF8PROC_SOURCE}: run scripts/setup")
  endif()
  enable_language(C)
  add_library(utf8proc_static STATIC "${ALBINATE_UTF8PROC_SOURCE}/utf8proc.c")
  target_compile_definitions(utf8proc_static PUBLIC UTF8PROC_STATIC)
  target_include_directories(utf8proc_static PUBLIC "${ALBINATE_UTF8PROC_SOURCE}")
  target_link_libraries(utf8proc_widths INTERFACE utf8proc_static)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  target_link_libraries(utf8proc_widths INTERFACE PkgConfig::UTF8PROC)
endif()
