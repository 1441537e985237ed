# The Windows installer: packaging/windows/brellix-test.wxs.in with the publisher and the upgrade
# code filled in, written to the build folder for scripts/msi.sh, which adds the fragment of the
# shipped files (cmake/BrellixWindowsPackage.cmake) and which the target `msi` runs:
# <build>/package/brellix-test-<version>-win64.msi.
# The Start menu entries' component, whose GUID is made as the files' are (scripts/msi-files.py).
string(UUID BRELLIX_MSI_SHORTCUTS_GUID NAMESPACE ${BRELLIX_MSI_UPGRADE_CODE}
       NAME "component:StartMenuEntries" TYPE SHA1 UPPER)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/brellix-test.wxs.in
               ${CMAKE_BINARY_DIR}/packaging/brellix-test.wxs @ONLY)

add_custom_target(msi
                  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/msi.sh ${CMAKE_BINARY_DIR}
                  USES_TERMINAL VERBATIM)
add_dependencies(msi ${programs} ${simulated_board} qt_runtime)
