# cmake -DWRESTOOL=<wrestool> [-DICOTOOL=<icotool> -DSIZES=<px>,<px>,...] -DPROGRAM=<file>
#       -DVERSION=<x.y.z> -DPUBLISHER=<name> -DDESCRIPTION=<text> [-DDESCRIPTION_START=<text>]
#       -DWORKDIR=<folder> -P check_windows_resources.cmake
# Fails unless the program or DLL carries, as Explorer reads them, version information naming the
# product, the publisher and the file's own name and description, and giving VERSION as both
# versions, its description starting with DESCRIPTION_START where that is given; and, where SIZES are given, an icon group with exactly those sizes (without, none).
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")

# The icon group (resource type 14), put together again as an .ico and listed.
execute_process(COMMAND "${WRESTOOL}" --extract --type=14 "${PROGRAM}" --output=${WORKDIR}
                RESULT_VARIABLE result)
file(GLOB icons "${WORKDIR}/*.ico")
list(LENGTH icons count)
if(NOT SIZES)
  if(NOT count EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} holds ${count} icon groups, none expected")
  endif()
elseif(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} holds ${count} icon groups, not one")
endif()
if(SIZES)
  execute_process(COMMAND "${ICOTOOL}" --list ${icons} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  string(REGEX MATCHALL "--width=[0-9]+ --height=[0-9]+" images "${listing}")
  set(sizes "")
  foreach(image IN LISTS images)
    string(REGEX MATCH "--width=([0-9]+) --height=([0-9]+)" image "${image}")
    if(NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
      message(FATAL_ERROR "${PROGRAM}'s icon has a ${CMAKE_MATCH_1}x${CMAKE_MATCH_2} image")
    endif()
    list(APPEND sizes ${CMAKE_MATCH_1})
  endforeach()
  string(REPLACE "," ";" expected "${SIZES}")
  if(NOT result EQUAL 0 OR NOT sizes STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM}'s icon is of the sizes '${sizes}', not '${expected}'")
  endif()
endif()

# The version information (type 16) as stored: its strings in UTF-16, each value after its name.
execute_process(COMMAND "${WRESTOOL}" --extract --raw --type=16 "${PROGRAM}"
                --output=${WORKDIR}/version.res RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORKDIR}/version.res")
  message(FATAL_ERROR "${PROGRAM} holds no version information")
endif()
file(STRINGS "${WORKDIR}/version.res" strings ENCODING UTF-16LE)
get_filename_component(file_name "${PROGRAM}" NAME)
set(names ProductName FileVersion ProductVersion CompanyName OriginalFilename FileDescription)
set(values "Brellix Test" ${VERSION} ${VERSION} "${PUBLISHER}" "${file_name}" "${DESCRIPTION}")
foreach(name value IN ZIP_LISTS names values)
  list(FIND strings "${name}" at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET strings ${at} found)
  endif()
  if(at LESS 0 OR NOT found STREQUAL value)
    message(FATAL_ERROR "${PROGRAM}'s ${name} is not '${value}'; its strings: ${strings}")
  endif()
endforeach()
string(FIND "${DESCRIPTION}" "${DESCRIPTION_START}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}'s FileDescription '${DESCRIPTION}' does not start with "
                      "'${DESCRIPTION_START}'")
endif()
list(FIND strings LegalCopyright at)
if(at LESS 0)
  message(FATAL_ERROR "${PROGRAM} has no LegalCopyright; its strings: ${strings}")
endif()
