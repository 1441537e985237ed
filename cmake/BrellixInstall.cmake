# What `cmake --install` puts where on Linux. Each program lives in a folder of its own,
# lib/brellix-test, beside the simulated board's three libraries, where its RUNPATH $ORIGIN finds
# them and where the vendor's files go in their place; bin/ holds a symbolic link to it ($ORIGIN
# follows the link to the real file). Nothing is installed as a system-wide libAIOUSB.so or
# libTervox.so, which would shadow or conflict with a vendor's.
include(GNUInstallDirs)

# Plain lib/, not the multiarch folder: the programs' private folder, named in the README.
set(BRELLIX_INSTALL_DIR lib/brellix-test)
set(BRELLIX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS simboard AIOUSB Tervox LIBRARY DESTINATION ${BRELLIX_INSTALL_DIR})

find_program(GZIP_PROGRAM gzip REQUIRED)

# brellix_install_program(<target> METAINFO <component id>): installs the program with its menu
# entry packaging/<target>.desktop, its icon packaging/<target>.svg, its manual page
# packaging/<target>.1 (where @PROJECT_VERSION@ becomes the project's version) and its AppStream
# metainfo packaging/<component id>.metainfo.xml. Another program joins the package with one call
# and these four files.
function(brellix_install_program target)
  cmake_parse_arguments(ARG "" "METAINFO" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${BRELLIX_INSTALL_DIR})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging/bin)
  file(CREATE_LINK ../${BRELLIX_INSTALL_DIR}/${target}
       ${CMAKE_CURRENT_BINARY_DIR}/packaging/bin/${target} SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/bin/${target}
          DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${BRELLIX_PACKAGING_DIR}/${target}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${BRELLIX_PACKAGING_DIR}/${target}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${BRELLIX_PACKAGING_DIR}/${ARG_METAINFO}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Manual pages are installed compressed, reproducibly (no name or time stamp in the file).
  set(page ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target}.1)
  configure_file(${BRELLIX_PACKAGING_DIR}/${target}.1 ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${page}
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${target}(1)")
  add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

brellix_install_program(brellix-test METAINFO org.brellix.brellix_test)
brellix_install_program(brellix-scope METAINFO org.brellix.brellix_scope)
