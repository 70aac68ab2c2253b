# SPDX-License-Identifier: GPL-3.0-or-later
# Installation into a prefix (cmake --install) and the Debian package
# (cpack -G DEB). Included at the end of the top CMakeLists.txt, after every
# program target exists.
include(GNUInstallDirs)

set(KESTRAVO_APP_ID org.kestravo.Kestravo)

# The programs: every executable named kestravo or kestravo-<name>, wherever
# it is defined (the window program, kestravo-radio, the tools/<name> folders
# and any later command). Tests and benchmarks are named kestravo_<what>.
function(kestravo_collect_programs dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "^kestravo(-[a-z0-9]+)*$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    kestravo_collect_programs(${subdir} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
kestravo_collect_programs(${CMAKE_SOURCE_DIR} KESTRAVO_INSTALLED_PROGRAMS)
list(SORT KESTRAVO_INSTALLED_PROGRAMS)
install(TARGETS ${KESTRAVO_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# For the package test: the programs the package must hold, and its version.
string(REPLACE ";" "\n" programs_lines "${KESTRAVO_INSTALLED_PROGRAMS}")
file(WRITE ${CMAKE_BINARY_DIR}/package/programs "${programs_lines}\n")
file(WRITE ${CMAKE_BINARY_DIR}/package/version "${PROJECT_VERSION}-${KESTRAVO_DEBIAN_REVISION}\n")
# The tests run the programs: a test build makes them first.
if(TARGET kestravo_core_tests)
  add_dependencies(kestravo_core_tests ${KESTRAVO_INSTALLED_PROGRAMS})
endif()

# Desktop entry, AppStream metadata, the frequency files' type and the icon: the scalable drawing, and
# pictures of the common sizes where rsvg-convert is there to draw them. The
# small sizes come from their own drawings laid on whole pixels: 16 by 16 from
# one, 24 and 32 from another.
install(FILES data/${KESTRAVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${KESTRAVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Frequency files (*.frq) open in the program.
install(FILES data/${KESTRAVO_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME ${KESTRAVO_APP_ID}.xml)
install(FILES data/icons/${KESTRAVO_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(KESTRAVO_RSVG_CONVERT rsvg-convert)
if(KESTRAVO_RSVG_CONVERT)
  set(icon_pngs "")
  foreach(size 16 24 32 48 64 128 256)
    set(svg ${CMAKE_SOURCE_DIR}/data/icons/${KESTRAVO_APP_ID}.svg)
    if(size EQUAL 16)
      set(svg ${CMAKE_SOURCE_DIR}/data/icons/${KESTRAVO_APP_ID}-16.svg)
    elseif(size LESS_EQUAL 32)
      set(svg ${CMAKE_SOURCE_DIR}/data/icons/${KESTRAVO_APP_ID}-32.svg)
    endif()
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${KESTRAVO_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps
      COMMAND ${KESTRAVO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND icon_pngs ${png})
  endforeach()
  add_custom_target(kestravo_icons ALL DEPENDS ${icon_pngs})
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()

# Manual pages, compressed as Debian keeps them, their heading naming this
# build's version.
file(GLOB kestravo_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(man_gz "")
foreach(page ${kestravo_man_pages})
  get_filename_component(page_name ${page} NAME)
  set(gz ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "sed -E '1s/\"Kestravo [^\"]*\"/\"Kestravo ${PROJECT_VERSION}\"/' '${page}' | gzip -9n > '${gz}'"
    DEPENDS ${page} VERBATIM)
  list(APPEND man_gz ${gz})
endforeach()
add_custom_target(kestravo_man ALL DEPENDS ${man_gz})
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user's README with its pictures, the example frequency files, and the
# changelog and copyright that every Debian package carries (the copyright
# file names the licence; the GPL's text is the system's, in
# /usr/share/common-licenses).
set(changelog_gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/data/debian/changelog' > '${changelog_gz}'"
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog VERBATIM)
add_custom_target(kestravo_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} data/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/lintian/kestravo DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
install(FILES docs/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB kestravo_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${kestravo_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# An install into a prefix refreshes the desktop's menu and the file types,
# so that frequency files open in the program; a staged install (DESTDIR,
# and so the package, where dpkg's triggers do it) leaves them alone.
install(CODE [[
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  set(share "${CMAKE_INSTALL_PREFIX}/share")
  find_program(update_desktop update-desktop-database)
  find_program(update_mime update-mime-database)
  if(update_desktop AND update_mime)
    execute_process(COMMAND ${update_desktop} -q "${share}/applications")
    execute_process(COMMAND ${update_mime} "${share}/mime")
  else()
    message(STATUS "To open *.frq files in Kestravo, run: update-desktop-database ${share}/applications; "
                   "update-mime-database ${share}/mime (desktop-file-utils, shared-mime-info)")
  endif()
]])

# The Debian package. Its library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestravo)
set(CPACK_PACKAGE_VENDOR Kestravo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KESTRAVO_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestravo.org/)
set(CPACK_PACKAGE_CONTACT "Kestravo developers <developers@kestravo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control a radio scanner on a serial port")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws on X11 through libqt6gui6; on a Wayland desktop natively with this.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary above is the first line of the description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kestravo drives a communications receiver attached to a serial port: ICOM
CI-V, OptoScan, Kenwood, AOR AR8000, AR2500 and AR3000 receivers. It keeps
its own tables of 10000 memory channels, 100 scan banks and 100 search banks,
scans and searches with them, copies the radio's memory in and out, and
counts, times, stamps and logs every signal it hears.
.
The package also holds kestravo-radio, one radio operation from the command
line; kestravo-logger, unattended scanning and logging without a window, into
an SQLite file or a PostgreSQL database; kestravo-activity, which reads that
store back; kestravo-channels, channel lists of CHIRP, RadioReference and gqrx
into and out of a frequency file; and kestravo-radiosim, a simulated receiver
on a pseudo-terminal.")
include(CPack)

# The package of this build passes a distribution's checks, installs with
# dpkg into a scratch root, and its programs answer there. (./test runs the
# same checks on a package built without the tests, in a clean folder.)
if(BUILD_TESTING AND TARGET kestravo)
  find_program(KESTRAVO_DPKG dpkg)
  if(KESTRAVO_DPKG)
    add_test(NAME package.deb
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/deb_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(package.deb PROPERTIES TIMEOUT 300)
  endif()
endif()
