# The folder to copy to a Windows machine, as a zip (`cpack --preset windows-release`):
# brellix-test-<version>-win64/ with both programs, our three board DLLs, Qt's DLLs and plugins, the
# runtime DLLs and README.txt. Nothing is installed anywhere else; the folder is the installation.
# Every file is taken from the build's own folder, where the tests ran on it: in a Release build the
# programs and the deployed DLLs there are the stripped ones (cmake/BrellixWindowsDeploy.cmake).
install(PROGRAMS $<TARGET_FILE:brellix-test> $<TARGET_FILE:brellix-scope> $<TARGET_FILE:AIOUSB>
                 $<TARGET_FILE:Tervox> $<TARGET_FILE:simboard> DESTINATION .)
get_property(deployed GLOBAL PROPERTY BRELLIX_DEPLOYED_qt_runtime)
foreach(relative IN LISTS deployed)
  get_filename_component(subfolder "${relative}" DIRECTORY)
  install(PROGRAMS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${relative} DESTINATION ./${subfolder})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-README.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME brellix-test)
set(CPACK_PACKAGE_FILE_NAME brellix-test-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
