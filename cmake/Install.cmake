# cmake --install: the plug-in, pcbhost with the PCB editor module it loads,
# orvexcheck, the board-format document and a man page for each program.
#
# pcbhost finds the plug-in and the editor module beside itself, so the three
# go into one directory of their own (lib/savevornpcb); bin/pcbhost links to
# the program there. On Windows everything goes into bin.
include(GNUInstallDirs)

if(WIN32)
  set(ORVEX_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(ORVEX_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/savevornpcb)
endif()
install(TARGETS SaveVORNPCB HostPcb pcbhost
  RUNTIME DESTINATION ${ORVEX_PROGRAM_DIR}
  LIBRARY DESTINATION ${ORVEX_PROGRAM_DIR})
install(TARGETS orvexcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/board-format.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(NOT WIN32)
  file(RELATIVE_PATH ORVEX_PROGRAM_LINK /${CMAKE_INSTALL_BINDIR} /${ORVEX_PROGRAM_DIR}/pcbhost)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${ORVEX_PROGRAM_LINK}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pcbhost\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pcbhost -> ${ORVEX_PROGRAM_LINK}\")")
endif()

# The man pages, made from each program's --help and --version by help2man
# when the programs are built; a cross build cannot run them.
find_program(HELP2MAN help2man)
if(CMAKE_CROSSCOMPILING)
  return()
endif()
if(NOT HELP2MAN)
  message(WARNING "help2man not found: cmake --install installs no man pages")
  return()
endif()
set(ORVEX_MAN_PAGES)
foreach(program pcbhost orvexcheck)
  if(program STREQUAL "pcbhost")
    set(summary "convert a board description into an Orvex ASCII board file with the export plug-in")
  else()
    set(summary "check files in the Orvex ASCII board format and draw them")
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Writing the man page of ${program}"
    VERBATIM)
  list(APPEND ORVEX_MAN_PAGES ${page})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${ORVEX_MAN_PAGES})
install(FILES ${ORVEX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
