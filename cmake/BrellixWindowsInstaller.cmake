# The Windows installer: packaging/windows/brellix-test.wxs.in, with the files of the install tree
# (the zip's, cmake/BrellixWindowsPackage.cmake) filled in, written to the build folder for
# scripts/msi.sh, which the target `msi` runs: <build>/package/brellix-test-<version>-win64.msi.
# Every file is a component of its own with a GUID made from its path, the same in every version,
# as Windows Installer wants of a component that keeps its place.
set(msi_namespace 5f714cc2-d12e-4f87-a870-975abf46260b)
get_property(deployed GLOBAL PROPERTY BRELLIX_DEPLOYED_qt_runtime)
set(runtime_files ${deployed} README.txt)

foreach(relative IN ITEMS brellix-test.exe brellix-scope.exe AIOUSB.dll Tervox.dll simboard.dll
                          ${runtime_files})
  string(UUID guid NAMESPACE ${msi_namespace} NAME "component:${relative}" TYPE SHA1 UPPER)
  set(BRELLIX_MSI_GUID_${relative} ${guid})
endforeach()

# The runtime's components (Qt, its plugins in their folders, the compiler's DLLs, README.txt),
# each folder's in a Directory element of its own, and their references for the program's feature.
set(BRELLIX_MSI_RUNTIME_COMPONENTS "")
set(BRELLIX_MSI_RUNTIME_REFS "")
set(subfolders "")
foreach(relative IN LISTS runtime_files)
  get_filename_component(subfolder "${relative}" DIRECTORY)
  list(APPEND subfolders "${subfolder}")
endforeach()
list(REMOVE_DUPLICATES subfolders)
foreach(subfolder IN LISTS subfolders)
  set(indent "          ")
  if(subfolder)
    string(MAKE_C_IDENTIFIER "dir_${subfolder}" directory_id)
    string(APPEND BRELLIX_MSI_RUNTIME_COMPONENTS
           "${indent}<Directory Id=\"${directory_id}\" Name=\"${subfolder}\">\n")
    set(indent "${indent}  ")
  endif()
  foreach(relative IN LISTS runtime_files)
    get_filename_component(folder "${relative}" DIRECTORY)
    if(NOT folder STREQUAL subfolder)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "runtime_${relative}" id)
    string(APPEND BRELLIX_MSI_RUNTIME_COMPONENTS
           "${indent}<Component Id=\"${id}\" Guid=\"${BRELLIX_MSI_GUID_${relative}}\" Win64=\"yes\">\n"
           "${indent}  <File Id=\"${id}\" Source=\"$(var.Stage)/${relative}\" KeyPath=\"yes\" />\n"
           "${indent}</Component>\n")
    string(APPEND BRELLIX_MSI_RUNTIME_REFS "      <ComponentRef Id=\"${id}\" />\n")
  endforeach()
  if(subfolder)
    string(APPEND BRELLIX_MSI_RUNTIME_COMPONENTS "          </Directory>\n")
  endif()
endforeach()
string(STRIP "${BRELLIX_MSI_RUNTIME_COMPONENTS}" BRELLIX_MSI_RUNTIME_COMPONENTS)
string(STRIP "${BRELLIX_MSI_RUNTIME_REFS}" BRELLIX_MSI_RUNTIME_REFS)
set(BRELLIX_MSI_RUNTIME_COMPONENTS "          ${BRELLIX_MSI_RUNTIME_COMPONENTS}")
set(BRELLIX_MSI_RUNTIME_REFS "      ${BRELLIX_MSI_RUNTIME_REFS}")

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/brellix-test.wxs.in
               ${CMAKE_BINARY_DIR}/packaging/brellix-test.wxs @ONLY)

add_custom_target(msi
                  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/msi.sh ${CMAKE_BINARY_DIR}
                  USES_TERMINAL VERBATIM)
add_dependencies(msi brellix-test brellix-scope AIOUSB Tervox simboard qt_runtime)
