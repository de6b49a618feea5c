# The release packages, made by CPack from the install rules below;
# scripts/package builds them into build/packages/.
#
# Included by the top CMakeLists after the albinate target exists.

# What every package says about itself. The version is the project's, the
# same one the Windows version resource carries.
set(CPACK_PACKAGE_NAME albinate)
set(CPACK_PACKAGE_VENDOR albinate)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# Windows: a zip holding the program and a guide for its users, both at the
# top, so that "Extract all" gives a folder with nothing else in the way.
if(WIN32)
  math(EXPR package_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  install(TARGETS albinate RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/data/LEEME.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME albinate-${PROJECT_VERSION}-win${package_bits})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()

include(CPack)
