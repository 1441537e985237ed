# cmake -DWRESTOOL=<wrestool> -DICOTOOL=<icotool> -DPROGRAM=<file.exe> -DSIZES=<px>,<px>,...
#       -DVERSION=<x.y.z> -DWORKDIR=<folder> -P check_windows_resources.cmake
# Fails unless the program carries, as Explorer reads them, an icon group with exactly the listed
# sizes and version information naming the product and giving VERSION as both versions.
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")

# The icon group (resource type 14), put together again as an .ico and listed.
execute_process(COMMAND "${WRESTOOL}" --extract --type=14 "${PROGRAM}" --output=${WORKDIR}
                RESULT_VARIABLE result)
file(GLOB icons "${WORKDIR}/*.ico")
list(LENGTH icons count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} holds ${count} icon groups, not one")
endif()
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

# The version information (type 16) as stored: its strings in UTF-16, each value after its name.
execute_process(COMMAND "${WRESTOOL}" --extract --raw --type=16 "${PROGRAM}"
                --output=${WORKDIR}/version.res RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORKDIR}/version.res")
  message(FATAL_ERROR "${PROGRAM} holds no version information")
endif()
file(STRINGS "${WORKDIR}/version.res" strings ENCODING UTF-16LE)
set(names ProductName FileVersion ProductVersion)
set(values "Brellix Test" ${VERSION} ${VERSION})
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
foreach(name IN ITEMS FileDescription LegalCopyright)
  list(FIND strings "${name}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PROGRAM} has no ${name}; its strings: ${strings}")
  endif()
endforeach()
