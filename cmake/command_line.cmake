# What people expect of a command on Debian: a manual page and completion
# in bash.
#
# The manual page, albinate.1, made at build time by help2man from what the
# built program says to --help and --version, with the sections of
# data/albinate.h2m (the examples) added. Made this way, it lists whatever
# options --help lists, and no one writes its troff.
#
# The page's headings are Spanish, like the program: help2man takes them
# from its own Spanish translation, which only a Spanish locale turns on. One
# is compiled into the build tree with localedef (from the locale sources of
# Debian's `locales`), so that the system needs none installed.
find_program(HELP2MAN help2man REQUIRED)
find_program(LOCALEDEF localedef REQUIRED)
find_program(GZIP gzip REQUIRED)

set(manual_locale_dir ${PROJECT_BINARY_DIR}/locale)
set(manual_locale es_ES.UTF-8)
# localedef ends with status 1 for mere warnings about the locale's sources;
# what counts is that the locale was written.
add_custom_command(OUTPUT ${manual_locale_dir}/${manual_locale}/LC_MESSAGES/SYS_LC_MESSAGES
  COMMAND ${LOCALEDEF} -i es_ES -f UTF-8 ${manual_locale_dir}/${manual_locale} ||
          test -s ${manual_locale_dir}/${manual_locale}/LC_MESSAGES/SYS_LC_MESSAGES
  COMMENT "Compiling a Spanish locale for help2man"
  VERBATIM)

# help2man would misread parts of the program's answers: it finds the
# synopsis behind "Usage:" in its own language, which in Spanish it spells
# "Modo de empleo:" (the program says "Uso:"), joins the examples into one
# paragraph, and takes the exit status for a subsection of the examples.
# help_for_manual.sh gives it the answers reshaped for it.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/help_for_manual
  CONTENT "#!/bin/sh\nexec sh \"${PROJECT_SOURCE_DIR}/cmake/help_for_manual.sh\" \"$<TARGET_FILE:albinate>\" \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)

# The one line under the page's NAME heading, which by custom starts in
# lower case.
string(SUBSTRING "${PROJECT_DESCRIPTION}" 0 1 first_letter)
string(SUBSTRING "${PROJECT_DESCRIPTION}" 1 -1 rest)
string(TOLOWER "${first_letter}" first_letter)
set(manual_name "${first_letter}${rest}")

set(manual_page ${PROJECT_BINARY_DIR}/albinate.1)
add_custom_command(OUTPUT ${manual_page} ${manual_page}.gz
  COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${manual_locale_dir}
          ${HELP2MAN} --no-info --no-discard-stderr --locale=${manual_locale} --section=1
          "--name=${manual_name}" --include=${PROJECT_SOURCE_DIR}/data/albinate.h2m
          --output=${manual_page} ${PROJECT_BINARY_DIR}/help_for_manual
  # Compressed as Debian ships manual pages: at most, and without a time stamp.
  COMMAND ${GZIP} -9n -f -k ${manual_page}
  DEPENDS albinate ${PROJECT_SOURCE_DIR}/data/albinate.h2m ${PROJECT_SOURCE_DIR}/cmake/help_for_manual.sh
          ${manual_locale_dir}/${manual_locale}/LC_MESSAGES/SYS_LC_MESSAGES
  COMMENT "Making the manual page with help2man"
  VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${manual_page}.gz)

install(FILES ${manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Completion of the options, which it reads from --help, and of file names.
install(FILES ${PROJECT_SOURCE_DIR}/data/albinate.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME albinate)
