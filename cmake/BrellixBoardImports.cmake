# The seven calls of the board's two libraries as Windows DLLs export and import them: under their
# plain names (ResolveDeviceIndex), as the vendor's do, with MinGW on both architectures. On 64-bit
# Windows nothing is decorated. On 32-bit Windows the calls are __stdcall, whose symbols the
# compiler decorates with the bytes of their arguments (_ResolveDeviceIndex@4): the import libraries
# are made from src/devices/<library>.def, which lists the calls so, by dlltool --kill-at, which
# imports each under its plain name; and the DLLs of ours that stand in for the vendor's are linked
# --kill-at, which exports them under their plain names.

find_program(BRELLIX_DLLTOOL NAMES ${BRELLIX_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
set(BRELLIX_DECORATED_CALLS OFF)
if(BRELLIX_BITS EQUAL 32)
  set(BRELLIX_DECORATED_CALLS ON)
endif()

# brellix_board_import_library(<library> DELAY|LOAD <output>): a command that makes <output>, the
# import library of <library> (AIOUSB or Tervox) from its .def, for delay loading or for loading
# with the program. Answers nothing; <output> is to be named by a target's DEPENDS.
function(brellix_board_import_library library kind output)
  set(def ${PROJECT_SOURCE_DIR}/src/devices/${library}.def)
  if(NOT BRELLIX_DECORATED_CALLS)
    # The same list without the argument sizes, which only 32-bit Windows decorates with.
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(def ${CMAKE_BINARY_DIR}/board-imports/${library}.def)
    file(WRITE ${def} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/src/devices/${library}.def)
  endif()
  if(kind STREQUAL "DELAY")
    set(option --output-delaylib)
  else()
    set(option --output-lib)
  endif()
  get_filename_component(folder ${output} DIRECTORY)
  get_filename_component(name ${output} NAME)
  # Run in the output's folder under the output's name: the delay-load descriptor's symbol is named
  # after the file given (__DELAY_IMPORT_DESCRIPTOR_<name with "_" for ".">).
  add_custom_command(OUTPUT ${output}
                     COMMAND ${BRELLIX_DLLTOOL} --kill-at --input-def ${def}
                             --dllname ${library}.dll ${option} ${name}
                     WORKING_DIRECTORY ${folder}
                     DEPENDS ${PROJECT_SOURCE_DIR}/src/devices/${library}.def VERBATIM)
endfunction()

# brellix_plain_exports(<target> [IMPORT_LIBRARY_OF <library>]): the DLL <target> exports its calls
# under their plain names. With IMPORT_LIBRARY_OF, its import library, which programs that load it
# with themselves link, is the one made from <library>'s .def (the linker's own, once the names
# are plain, would name calls that no compiled code asks for).
function(brellix_plain_exports target)
  cmake_parse_arguments(ARG "" "IMPORT_LIBRARY_OF" "" ${ARGN})
  if(NOT BRELLIX_DECORATED_CALLS)
    return()
  endif()
  target_link_options(${target} PRIVATE LINKER:--kill-at)
  if(ARG_IMPORT_LIBRARY_OF)
    set(made ${CMAKE_CURRENT_BINARY_DIR}/${target}_imports/${ARG_IMPORT_LIBRARY_OF}.a)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}_imports)
    brellix_board_import_library(${ARG_IMPORT_LIBRARY_OF} LOAD ${made})
    add_custom_target(${target}_import_library DEPENDS ${made})
    add_dependencies(${target} ${target}_import_library)
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy ${made} $<TARGET_LINKER_FILE:${target}>
                       VERBATIM)
  endif()
endfunction()
