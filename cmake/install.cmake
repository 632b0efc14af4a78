# What `cmake --install` puts where, and the Debian package made from every
# install() rule of the project (`cpack -G DEB` in the build directory).
#
# The programs and their manual pages, man/<program>.1, are installed by the rules
# below; the package takes whatever the rules install and compresses the pages.

include(GNUInstallDirs)
set(CPACK_PACKAGE_CONTACT "zorva developers <zorva@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zorva zorva-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages name where the programs and the documentation lie: @BINDIR@
# and @DOCDIR@ in them become the paths under the prefix they are installed
# under, which `cmake --install --prefix` may choose after the build was
# configured (/usr/local by default, /usr in the Debian package).
foreach(directory BINDIR DOCDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${directory}}")
    set(zorva_${directory} "${CMAKE_INSTALL_${directory}}")
  else()
    set(zorva_${directory} "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${directory}}")
  endif()
endforeach()
# Only those two words are replaced: the pages show the bulletins' own @ codes.
foreach(page zorva zorva-view)
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/man/${page}.1\" page)
    string(REPLACE \"@BINDIR@\" \"${zorva_BINDIR}\" page \"\${page}\")
    string(REPLACE \"@DOCDIR@\" \"${zorva_DOCDIR}\" page \"\${page}\")
    file(WRITE \"${PROJECT_BINARY_DIR}/man/${page}.1\" \"\${page}\")")
  install(FILES "${PROJECT_BINARY_DIR}/man/${page}.1"
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The sysop's reading, and the example board, after-call script and nightly
# new-day run to copy from.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What a run costs, as the README links it.
install(FILES bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)
install(FILES doc/boards.md doc/files.md doc/reliability.md doc/zorva-view.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
install(FILES examples/board/zorva.cfg examples/board/zorva-history.cfg
        examples/board/DOOR.SYS DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/board)
# A script to run, or to copy and run: it keeps its run bit.
install(PROGRAMS examples/after-call DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# What turns the day just after midnight: a systemd unit and timer, a crontab line.
install(FILES examples/zorva-new-day.service examples/zorva-new-day.timer
        examples/crontab DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(ZORVA_STATIC)
  install(FILES packaging/lintian-overrides-static DESTINATION share/lintian/overrides
          RENAME zorva)
endif()

set(CPACK_PACKAGE_NAME zorva)
# The project's version, with a third part of 0 when it has two, as Debian's
# versions have three.
if(PROJECT_VERSION_PATCH STREQUAL "")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
else()
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
endif()
configure_file(packaging/changelog.in changelog @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Who Called Today? bulletins for bulletin-board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zorva keeps a bulletin board's Who Called Today? and Who Called Yesterday?
bulletins. The board runs it after every call: it reads the DOOR.SYS file
written for the call, leaves out the sysop, local logins and named callers,
adds one column-aligned line to the day's caller log and rewrites the
bulletin, with the board's @X colour codes. Nodes of one board may run it at
the same time and share its data directory. zorva-view shows a bulletin as a
caller sees it and exports it as an ANSI file, a web page or plain text.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps knows only this machine's own libraries: a cross build for
  # arm64 or armhf depends on the C library it was built against
  # (cmake/zorva_platforms.cmake).
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZORVA_DEBIAN_ARCHITECTURE})
  if(NOT ZORVA_STATIC)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${ZORVA_GLIBC_VERSION})")
  endif()
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_for_debian.cmake)
include(CPack)
