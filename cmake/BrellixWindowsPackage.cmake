# The folder to copy to a Windows machine, as a zip (`cpack --preset windows`):
# brellix-test-<version>-win64/ with the program, our three board DLLs, Qt's DLLs and plugins, the
# runtime DLLs and README.txt. Nothing is installed anywhere else; the folder is the installation.
set(package_files $<TARGET_FILE:brellix-test> $<TARGET_FILE:AIOUSB> $<TARGET_FILE:Tervox>
                  $<TARGET_FILE:simboard> $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
                  $<TARGET_FILE:Qt6::Widgets> ${BRELLIX_RUNTIME_DLLS})
install(PROGRAMS ${package_files} DESTINATION .)
install(PROGRAMS $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(PROGRAMS $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-README.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME brellix-test)
set(CPACK_PACKAGE_FILE_NAME brellix-test-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
