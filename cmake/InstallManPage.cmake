# Run by cmake --install for each program: writes its man page with help2man
# into the build tree and installs it. Set before: PROGRAM (its path), NAME,
# SUMMARY, HELP2MAN, INCLUDE (the .h2m file of its further sections), PAGE
# (where the page is written), DOCUMENT (the installed board-format
# document) and MAN_DIRECTORY (relative to the prefix, or absolute).
get_filename_component(page_directory "${PAGE}" DIRECTORY)
file(MAKE_DIRECTORY "${page_directory}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${SUMMARY}" "--include=${INCLUDE}" "--output=${PAGE}" "${PROGRAM}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not write the man page of ${NAME}")
endif()
# The help names the document by its place in the source tree (help2man
# writes its hyphen as \-); the page names it where it was installed.
file(READ "${PAGE}" text)
string(REPLACE "docs/board\\-format.md" "docs/board-format.md" text "${text}")
string(REPLACE "docs/board-format.md" "${DOCUMENT}" text "${text}")
file(WRITE "${PAGE}" "${text}")
if(NOT IS_ABSOLUTE "${MAN_DIRECTORY}")
  set(MAN_DIRECTORY "${CMAKE_INSTALL_PREFIX}/${MAN_DIRECTORY}")
endif()
file(INSTALL DESTINATION "${MAN_DIRECTORY}/man1" TYPE FILE FILES "${PAGE}")
