# Each program's icon, rendered at build time from its SVG in packaging/ with librsvg's
# rsvg-convert: PNGs of every size in the program's Qt resources (under :/icon), which it sets as
# its windows' icon (src/program_icon), and on Windows a multi-size .ico of the same PNGs
# (icoutils' icotool), put into the .exe with its version information
# (cmake/BrellixVersionInfo.cmake).
find_program(RSVG_CONVERT_PROGRAM rsvg-convert REQUIRED)
if(WIN32)
  find_program(ICOTOOL_PROGRAM icotool REQUIRED)
endif()
set(BRELLIX_ICON_SIZES 16 24 32 48 64 128 256)

# brellix_program_icon(<target> DESCRIPTION <text>): the icon of packaging/<target>.svg in the
# program <target>, and on Windows its version information, with <text> as its file description.
function(brellix_program_icon target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  set(svg ${PROJECT_SOURCE_DIR}/packaging/${target}.svg)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon)
  set(pngs "")
  foreach(size IN LISTS BRELLIX_ICON_SIZES)
    add_custom_command(OUTPUT ${folder}/${size}.png
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${RSVG_CONVERT_PROGRAM} -w ${size} -h ${size} -o ${folder}/${size}.png
                               ${svg}
                       DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${folder}/${size}.png)
  endforeach()
  qt_add_resources(${target} ${target}_icon PREFIX /icon BASE ${folder} FILES ${pngs})
  target_link_libraries(${target} PRIVATE program_icon)

  if(WIN32)
    # The largest kept as PNG inside the .ico, as Windows reads it from Vista on; the rest as
    # bitmaps, which every reader takes.
    list(POP_BACK pngs largest)
    set(ico ${folder}/${target}.ico)
    add_custom_command(OUTPUT ${ico}
                       COMMAND ${ICOTOOL_PROGRAM} --create -o ${ico} ${pngs} --raw=${largest}
                       DEPENDS ${pngs} ${largest} VERBATIM)
    brellix_version_info(${target} DESCRIPTION "${ARG_DESCRIPTION}" ICON ${ico})
  endif()
endfunction()
