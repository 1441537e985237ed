# The Debian package, built by CPack from what cmake/BrellixInstall.cmake installs (`cpack -G DEB`
# in a build configured with CMAKE_INSTALL_PREFIX=/usr; scripts/package.sh does it all).
set(BRELLIX_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brellix-test)

# The licence and the changelog, where Debian keeps them; the changelog compressed as man pages are.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${GZIP_PROGRAM} -9 -n -c ${BRELLIX_PACKAGING_DIR}/changelog > ${changelog}
                   DEPENDS ${BRELLIX_PACKAGING_DIR}/changelog
                   COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${BRELLIX_PACKAGING_DIR}/copyright ${changelog}
        DESTINATION ${BRELLIX_PACKAGE_DOC_DIR})
install(FILES ${BRELLIX_PACKAGING_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME brellix-test)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brellix-test)
set(CPACK_PACKAGE_VENDOR "${BRELLIX_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${BRELLIX_PUBLISHER} <brellix-test@brellix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench test tool for a USB analog-output board")
# Lines of the description are kept within 80 columns, as dpkg shows them unwrapped.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Brellix Test drives one USB analog-output board: while it runs, DAC\n"
  "channels 0, 1 and 2 carry the same repeating train of one-point pulses\n"
  "over a mid-scale baseline, the pulse height rising and falling over eight\n"
  "pulses, a pattern easy to recognise on an oscilloscope. It is switched by\n"
  "hand or on a timed on/off cycle, and every failure of the board or its\n"
  "wave engine is written into the window.\n"
  "\n"
  "Brellix Scope, in the same package, shows the simulated board's trace as\n"
  "an oscilloscope would, following it live while the tool runs.\n"
  "\n"
  "The board is reached through the vendor's AIOUSB and Tervox libraries.\n"
  "This package ships a simulated board in their place in\n"
  "/usr/lib/brellix-test, where the vendor's files go instead.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Release builds carry debugging information for the developers; the package does not.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the board's libraries in the program's folder instead of asking for a
# package that provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${BRELLIX_INSTALL_DIR})
# No maintainer scripts: CPack would add postinst and postrm scripts that call ldconfig for any
# library under /usr/lib, but ours are in the programs' private folder, which ldconfig never reads.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/BrellixDebWithoutScripts.cmake)
# Directories as Debian packages own them: 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
