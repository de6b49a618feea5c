# The release packages, made by CPack from the install rules;
# scripts/package builds them into build/packages/.
#
# Included by the top CMakeLists after the albinate target and, on Linux,
# its desktop install rules (cmake/desktop.cmake) exist.

# What every package says about itself. The version is the project's, the
# same one the Windows version resource carries.
set(CPACK_PACKAGE_NAME albinate)
set(CPACK_PACKAGE_VENDOR albinate)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

if(WIN32)
  # Windows: a zip holding the program and a guide for its users, both at
  # the top, so that "Extract all" gives a folder with nothing else in the
  # way.
  math(EXPR package_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  install(TARGETS albinate RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/data/LEEME.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME albinate-${PROJECT_VERSION}-win${package_bits})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Linux: a Debian package of the program, its desktop entry and its
  # icons, with the libraries it needs worked out by dpkg-shlibdeps.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_CONTACT "albinate <albinate@localhost>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # albinate_<version>_<arch>.deb
  set(CPACK_STRIP_FILES ON)
endif()

include(CPack)
