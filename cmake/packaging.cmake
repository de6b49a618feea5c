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
  # Windows: a zip holding the program, its console twin and a guide for
  # its users, all at the top, so that "Extract all" gives a folder with
  # nothing else in the way, where a bare "albinate" in cmd finds the twin.
  math(EXPR package_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  install(TARGETS albinate albinate_console RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/data/LEEME.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME albinate-${PROJECT_VERSION}-win${package_bits})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Linux: a Debian package of the program, its GTK module, its desktop
  # entry, icons, manual page and completion, with the libraries it needs
  # worked out by dpkg-shlibdeps.
  set(CPACK_GENERATOR DEB)
  set(ALBINATE_MAINTAINER "albinate maintainers <maintainers@albinate.example>"
      CACHE STRING "The Maintainer of the Debian package: a name and a mail address")
  set(CPACK_PACKAGE_CONTACT "${ALBINATE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION
      "albinate escribe una copia de un log con códigos de color ANSI en la que\n"
      "cada línea empieza en blanco y cada reinicio de color vuelve al blanco,\n"
      "para que el log se vea igual tras subirlo a un visor que no conserva el\n"
      "color entre líneas. Pregunta por el log y por el destino con ventanas\n"
      "GTK en un escritorio, y en el terminal en otro caso.")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # albinate_<version>_<arch>.deb
  set(CPACK_STRIP_FILES ON)
  # What Debian asks of every package: the copyright file, and the
  # changelog, compressed at most and without a time stamp.
  set(package_docs ${CMAKE_INSTALL_DATADIR}/doc/albinate)
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${package_docs})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/data/debian/changelog >${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog)
  add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${package_docs})
  # The findings of Debian's checker, lintian, that stay, each with its reason.
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME albinate)
endif()

# What the package holds that the build makes, and nothing else: the tests
# and the benchmark stay unbuilt. scripts/package builds this target, and
# CPack then installs from the build.
if(WIN32)
  add_custom_target(packed DEPENDS albinate albinate_console)
else()
  add_custom_target(packed DEPENDS albinate albinate_gtk manual_page package_changelog)
endif()

include(CPack)
