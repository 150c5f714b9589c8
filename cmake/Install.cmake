# cmake --install: the plug-in, pcbhost with the PCB editor module it loads,
# orvexcheck, the board-format document with its schema and the examples, and
# a man page for each program.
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
# The board-format document with its JSON Schema and the example boards beside it.
install(FILES docs/board-format.md docs/board.schema.json DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(NOT WIN32)
  file(RELATIVE_PATH ORVEX_PROGRAM_LINK /${CMAKE_INSTALL_BINDIR} /${ORVEX_PROGRAM_DIR}/pcbhost)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${ORVEX_PROGRAM_LINK}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pcbhost\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pcbhost -> ${ORVEX_PROGRAM_LINK}\")")
endif()

# The man pages, made from each program's --help and --version by help2man
# (with the sections of docs/man/PROGRAM.h2m) when they are installed: the
# install needs no more than the programs, as `make demo` builds them, and the
# pages name the document where this install puts it. A cross build cannot run
# the programs.
find_program(HELP2MAN help2man)
if(CMAKE_CROSSCOMPILING)
  return()
endif()
if(NOT HELP2MAN)
  message(WARNING "help2man not found: cmake --install installs no man pages")
  return()
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
  set(ORVEX_DOCUMENT "${CMAKE_INSTALL_DOCDIR}/board-format.md")
else()
  set(ORVEX_DOCUMENT "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/board-format.md")
endif()
foreach(program pcbhost orvexcheck)
  if(program STREQUAL "pcbhost")
    set(summary "convert a board description into an Orvex ASCII board file with the export plug-in")
  else()
    set(summary "check files in the Orvex ASCII board format and draw them")
  endif()
  install(CODE "
    set(PROGRAM \"$<TARGET_FILE:${program}>\")
    set(NAME ${program})
    set(SUMMARY \"${summary}\")
    set(HELP2MAN \"${HELP2MAN}\")
    set(INCLUDE \"${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m\")
    set(PAGE \"${CMAKE_BINARY_DIR}/man/${program}.1\")
    set(DOCUMENT \"${ORVEX_DOCUMENT}\")
    set(MAN_DIRECTORY \"${CMAKE_INSTALL_MANDIR}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/InstallManPage.cmake\")")
endforeach()
