# What a Linux desktop needs to show albinate in its menus and file
# managers: the program, its desktop entry and its icon in every size.
include(GNUInstallDirs)

install(TARGETS albinate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The GTK module, where the program looks for it: ../lib/albinate from its
# own folder. Not CMAKE_INSTALL_LIBDIR, whose Debian form (lib/<triplet>)
# the program could not know.
install(TARGETS albinate_gtk LIBRARY DESTINATION lib/albinate)
install(FILES ${PROJECT_SOURCE_DIR}/data/albinate.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/data/albinate.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
