# The Windows program, built twice from the same source:
# - albinate.exe, a GUI program with no console: what Explorer starts, on a
#   double-click, a drop, "Enviar a" or "Abrir con";
# - albinate.com, its console twin: a plain PE file named .com, which cmd and
#   PowerShell pick for a bare "albinate" (PATHEXT tries .COM before .EXE),
#   wait for, and take the exit status of.
# Each carries its C++ runtime inside, so that it needs only DLLs every
# Windows has, and has its icon, manifest and version built in. They differ
# only in their subsystem and in how they reach a console: the exe borrows
# its caller's, the twin has its own from the start.
#
# Included by the top CMakeLists after the albinate target exists.

add_executable(albinate_console ${PROJECT_SOURCE_DIR}/src/winmain.cpp)
set_target_properties(albinate_console PROPERTIES OUTPUT_NAME albinate SUFFIX .com)
target_link_libraries(albinate_console PRIVATE albinate_warnings ${ALBINATE_PARTS})
target_compile_definitions(albinate_console PRIVATE ALBINATE_VERSION="${PROJECT_VERSION}")

# InitCommonControls is imported from COMCTL32 by its ordinal, 17: the
# import library comes from our own one-line .def, and the system's
# libcomctl32.a is never linked. The .def names the 32-bit symbol, decorated
# as stdcall (@0: no argument bytes); 64-bit Windows has one calling
# convention and no decoration, so the 64-bit build drops it.
if(NOT CMAKE_DLLTOOL)
  message(FATAL_ERROR "dlltool not found: use a toolchain file from cmake/")
endif()
file(READ ${CMAKE_CURRENT_LIST_DIR}/comctl32.def comctl32_exports)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  string(REGEX REPLACE "([A-Za-z]+)@[0-9]+" "\\1" comctl32_exports "${comctl32_exports}")
endif()
set(comctl32_def ${CMAKE_CURRENT_BINARY_DIR}/comctl32.def)
set(comctl32_lib ${CMAKE_CURRENT_BINARY_DIR}/libcomctl32_ordinal.a)
file(CONFIGURE OUTPUT ${comctl32_def} CONTENT "${comctl32_exports}")
add_custom_command(
  OUTPUT ${comctl32_lib}
  COMMAND ${CMAKE_DLLTOOL} --dllname COMCTL32.dll --input-def ${comctl32_def}
          --output-lib ${comctl32_lib}
  DEPENDS ${comctl32_def}
  VERBATIM)
add_custom_target(comctl32_import DEPENDS ${comctl32_lib})

# The icon, the manifest and the version resource, which names the program's
# own file. Resources live in a library of their own, away from the C++
# warning options, which the resource compiler does not take.
enable_language(RC)
set(ALBINATE_ICON ${PROJECT_SOURCE_DIR}/data/albinate.ico)
set(ALBINATE_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/albinate.manifest)

# windows_program(TARGET SUBSYSTEM CONSOLE_SOURCE): makes TARGET a Windows
# program of SUBSYSTEM (windows or console), whose console handling is
# CONSOLE_SOURCE.
function(windows_program target subsystem console_source)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/progress_pacing.cpp
                 ${PLATFORM_DIR}/progress.cpp ${PLATFORM_DIR}/dialogs.cpp
                 ${PLATFORM_DIR}/${console_source})
  target_link_options(${target} PRIVATE -m${subsystem} -static -static-libgcc -static-libstdc++
                      $<$<CONFIG:Release,MinSizeRel>:-s>)
  add_dependencies(${target} comctl32_import)
  target_link_libraries(${target} PRIVATE ${comctl32_lib})

  get_target_property(name ${target} OUTPUT_NAME)
  get_target_property(suffix ${target} SUFFIX)
  if(NOT name)
    set(name ${target})
  endif()
  if(NOT suffix)
    set(suffix .exe)
  endif()
  set(ALBINATE_FILE_NAME ${name}${suffix})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/albinate.rc.in ${rc} @ONLY)
  add_library(${target}_resources OBJECT ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ALBINATE_MANIFEST};${ALBINATE_ICON}")
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()

windows_program(albinate windows attach_console.cpp)
windows_program(albinate_console console own_console.cpp)
