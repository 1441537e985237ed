# The Windows installer: packaging/windows/brellix-test.wxs.in with the publisher, the product's name
# and the upgrade code filled in, written to the build folder for scripts/msi.sh, which adds the
# fragment of the shipped files (cmake/BrellixWindowsPackage.cmake) and which the target `msi` runs:
# <build>/package/brellix-test-<version>-<platform>.msi. The 64-bit build installs into Program
# Files, the 32-bit one into Program Files (x86) (a 32-bit package's ProgramFilesFolder on 64-bit
# Windows).
if(BRELLIX_BITS EQUAL 64)
  set(BRELLIX_MSI_PROGRAM_FILES ProgramFiles64Folder)
  set(BRELLIX_MSI_WIN64 yes)
else()
  set(BRELLIX_MSI_PROGRAM_FILES ProgramFilesFolder)
  set(BRELLIX_MSI_WIN64 no)
endif()
# The Start menu entries' component, whose GUID is made as the files' are (scripts/msi-files.py).
string(UUID BRELLIX_MSI_SHORTCUTS_GUID NAMESPACE ${BRELLIX_MSI_UPGRADE_CODE}
       NAME "component:StartMenuEntries" TYPE SHA1 UPPER)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/brellix-test.wxs.in
               ${CMAKE_BINARY_DIR}/packaging/brellix-test.wxs @ONLY)

add_custom_target(msi
                  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/msi.sh ${CMAKE_BINARY_DIR}
                  USES_TERMINAL VERBATIM)
add_dependencies(msi ${programs} ${simulated_board} qt_runtime)
