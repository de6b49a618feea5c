# The Debian package of the Linux program, made by CPack: the program, its
# desktop entry and its icons, with the libraries it needs worked out by
# dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME albinate)
set(CPACK_PACKAGE_VENDOR albinate)
set(CPACK_PACKAGE_CONTACT "albinate <albinate@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # albinate_<version>_<arch>.deb
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
