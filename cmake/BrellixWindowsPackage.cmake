# The folder to copy to a Windows machine, as a zip (`cpack --preset windows-release`):
# brellix-test-<version>-<platform>/ with both programs, our three board DLLs, Qt's DLLs and plugins,
# the runtime DLLs and README.txt. Nothing is installed anywhere else; the folder is the installation.
# Every file is taken from the build's own folder, where the tests ran on it: in a Release build the
# programs and the deployed DLLs there are the stripped ones (cmake/BrellixWindowsDeploy.cmake).
#
# The files are named here once: installed by these rules, and listed with the installer's feature
# each belongs to, the version, the platform and the installer's upgrade code and product name in
# <build>/packaging/windows-package.txt, which scripts/msi.sh builds the installer from and the
# Windows test scripts read.
#
# The 64-bit build (platform win64) and the 32-bit one (win32) are products of their own, which may
# be installed side by side: each its own upgrade code, folder and Start menu entries, and the
# 32-bit one's name in Apps & features and its entries say "(32-bit)".

# The installer's upgrade code, the same for every version of the build, so that a package replaces
# any other of the same build in place. It also names the space the components' GUIDs are made in
# (scripts/msi-files.py).
if(BRELLIX_BITS EQUAL 64)
  set(BRELLIX_WINDOWS_PLATFORM win64)
  set(BRELLIX_MSI_UPGRADE_CODE 5f714cc2-d12e-4f87-a870-975abf46260b)
  set(BRELLIX_MSI_ENTRY_SUFFIX "")
else()
  set(BRELLIX_WINDOWS_PLATFORM win32)
  set(BRELLIX_MSI_UPGRADE_CODE 74eaceb2-cb2a-4f0a-8b66-661dd0e4220e)
  set(BRELLIX_MSI_ENTRY_SUFFIX " (32-bit)")
endif()
set(BRELLIX_MSI_PRODUCT_NAME "Brellix Test${BRELLIX_MSI_ENTRY_SUFFIX}")

set(programs brellix-test brellix-scope)
# The simulated board, a feature of the installer of its own, left out where the vendor's are found.
set(simulated_board AIOUSB Tervox simboard)
get_property(deployed GLOBAL PROPERTY BRELLIX_DEPLOYED_qt_runtime)

string(CONCAT listing "version ${PROJECT_VERSION}\n" "platform ${BRELLIX_WINDOWS_PLATFORM}\n"
       "upgrade_code ${BRELLIX_MSI_UPGRADE_CODE}\n" "product_name ${BRELLIX_MSI_PRODUCT_NAME}\n")
foreach(target IN LISTS programs simulated_board)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION .)
  set(feature Program)
  if(target IN_LIST simulated_board)
    set(feature SimulatedBoard)
  endif()
  string(APPEND listing "file ${feature} $<TARGET_FILE_NAME:${target}>\n")
endforeach()
foreach(relative IN LISTS deployed)
  get_filename_component(subfolder "${relative}" DIRECTORY)
  install(PROGRAMS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${relative} DESTINATION ./${subfolder})
  string(APPEND listing "file Program ${relative}\n")
endforeach()
# The same README for both builds, each naming its own bitness and the other's.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
string(APPEND listing "file Program README.txt\n")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/windows-package.txt CONTENT "${listing}")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME brellix-test)
set(CPACK_PACKAGE_FILE_NAME brellix-test-${PROJECT_VERSION}-${BRELLIX_WINDOWS_PLATFORM})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
