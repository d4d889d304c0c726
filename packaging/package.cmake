# The Debian package: `cpack -G DEB` in the build folder (or scripts/package)
# makes mirelo_VERSION_ARCH.deb from the same files `cmake --install` puts
# under a prefix. Its dependencies are read from the shared libraries the
# programs link (dpkg-shlibdeps), not listed by hand. What Debian wants of a
# package beyond those files (compressed manual pages, the copyright notice
# and the changelog in the documentation folder) is added to the package's
# tree only, by packaging/package_tree.cmake, so that an install under a
# prefix stays as it is.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Mirelo maintainers <maintainers@mirelo.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Windows bitmaps to JPEG, PNG or GIF")
# The synopsis comes from the summary above; this is the rest, whose lines
# CPack indents and whose empty line it writes as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Mirelo converts Windows bitmaps (.bmp files) to JPEG, PNG or GIF files with
its own PNG and GIF codecs and libjpeg. The window program mirelo, whose
texts are Japanese, converts the file chosen or every file checked in a
folder and shows each picture before and after.

mirelo-convert does the same conversions from the command line, byte for
byte as the window writes them: whole folders or lists of files on several
cores, one picture through a pipe, JSON Lines reports, and a stable split of
the inputs for conversions spread over many machines.")
# The package's tree, before it is packed.
execute_process(COMMAND date -u -R -d "${MIRELO_RELEASE_DATE} 12:00" OUTPUT_VARIABLE MIRELO_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_tree.cmake)
set(CPACK_MIRELO_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_MIRELO_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/copyright)
include(CPack)
