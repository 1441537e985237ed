# Version information for each Windows program and DLL of ours (packaging/version.rc.in), naming
# the publisher, the product and the file's own description, as Explorer shows it under
# Properties, Details.

# The copyright line of the Debian package's copyright file.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright BRELLIX_COPYRIGHT REGEX "^Copyright: "
     LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright (C) " BRELLIX_COPYRIGHT "${BRELLIX_COPYRIGHT}")
enable_language(RC)

# brellix_version_info(<target> DESCRIPTION <text> [ICON <file.ico>]): the version information of
# the program or DLL <target>, with <text> as its file description (kept in the target's property
# BRELLIX_FILE_DESCRIPTION), and for a program its icon.
function(brellix_version_info target)
  cmake_parse_arguments(ARG "" "DESCRIPTION;ICON" "" ${ARGN})
  set(DESCRIPTION ${ARG_DESCRIPTION})
  set(INTERNAL_NAME ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(FILE_TYPE VFT_APP)
    set(FILE_NAME ${target}.exe)
  else()
    set(FILE_TYPE VFT_DLL)
    set(FILE_NAME ${target}.dll)
  endif()
  set(ICON_RESOURCE "")
  if(ARG_ICON)
    set(ICON_RESOURCE "IDI_ICON1 ICON \"${ARG_ICON}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${rc} @ONLY)
  if(ARG_ICON)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARG_ICON})
  endif()
  target_sources(${target} PRIVATE ${rc})
  set_target_properties(${target} PROPERTIES BRELLIX_FILE_DESCRIPTION "${DESCRIPTION}")
endfunction()
