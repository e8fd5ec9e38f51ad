# The Debian package (`make package`, CPack's DEB generator): the program, its manual page, the
# copyright file and the changelog, under /usr, stripped, with the libraries it needs found by
# dpkg-shlibdeps (dpkg-dev) rather than written here.

# The copyright file in the machine-readable form, made from LICENSE so that the two never differ:
# the copyright line, then the permission notice and the disclaimer as one indented field.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
    message(FATAL_ERROR "LICENSE holds no copyright line followed by the notice")
endif()
set(ZEPHYRA_COPYRIGHT ${CMAKE_MATCH_1})
string(REPLACE "\n\n" "\n.\n" notice "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " ZEPHYRA_PERMISSION_NOTICE " ${notice}")
set(package_files ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${package_files}/copyright @ONLY)

# The manual page and the changelog compressed as Debian wants them: the most, and without a name
# or a time in the header, so that the same sources give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(ZEPHYRA_MANUAL_PAGE ${package_files}/zephyra.1.gz)
set(changelog ${package_files}/changelog.gz)
add_custom_command(OUTPUT ${ZEPHYRA_MANUAL_PAGE} ${changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/zephyra.1
            ${CMAKE_CURRENT_LIST_DIR}/changelog ${package_files}
    COMMAND ${GZIP_PROGRAM} -9nf ${package_files}/zephyra.1 ${package_files}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/zephyra.1 ${CMAKE_CURRENT_LIST_DIR}/changelog
    COMMENT "Compressing the manual page and the changelog")
add_custom_target(zephyra_manual ALL DEPENDS ${ZEPHYRA_MANUAL_PAGE} ${changelog})

# Every installation has the program and its manual page; the package adds the files Debian wants
# of each package, which have no place in /usr/local.
install(TARGETS zephyra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${ZEPHYRA_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${package_files}/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS
    ${CMAKE_BINARY_DIR} zephyra program / ${CMAKE_BINARY_DIR} zephyra debian /)
set(CPACK_PACKAGE_NAME zephyra)
set(CPACK_PACKAGE_VENDOR "the ZEPHYRA developers")
set(CPACK_PACKAGE_CONTACT "the ZEPHYRA developers <zephyra@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen byte viewer and patcher for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "ZEPHYRA loads a file and shows its bytes in a framed grid on an 80 x 25\n"
    "text screen: decimal values with their characters, or hexadecimal values.\n"
    "The user scrolls and pages through the file, jumps to any byte, patches\n"
    "bytes in place, finds a string, extracts byte ranges into another file and\n"
    "prints a range, with the keys of a classic PC text-mode program. It draws\n"
    "the screen itself from the terminal's terminfo description.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
