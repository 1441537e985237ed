# cmake -DREADELF=<readelf> -DFILES=<file>,<file>,... [-DPROGRAM=<file>] -P check_runpath.cmake
# Fails unless the dynamic section of every listed ELF file holds exactly one search path, the
# RUNPATH $ORIGIN (no DT_RPATH, which the loader would search before LD_LIBRARY_PATH), so each
# finds the board's libraries only in its own folder, never in a build tree.
# With PROGRAM, also copies that program alone into an empty folder and runs it there: with its
# libraries missing it must stop at once with the loader naming one of the two, not start on
# libraries found elsewhere.
string(REPLACE "," ";" files "${FILES}")
if(NOT files)
  message(FATAL_ERROR "no files given")
endif()
foreach(file IN LISTS files)
  execute_process(COMMAND "${READELF}" -d "${file}" OUTPUT_VARIABLE section
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} could not read ${file}")
  endif()
  string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" paths "${section}")
  if(NOT paths STREQUAL "(RUNPATH)            Library runpath: [$ORIGIN]")
    message(FATAL_ERROR "${file} has the search paths\n  ${paths}\nbut should have only "
                        "the RUNPATH $ORIGIN")
  endif()
endforeach()

if(PROGRAM)
  get_filename_component(name "${PROGRAM}" NAME)
  string(RANDOM LENGTH 8 suffix)
  set(alone "${CMAKE_CURRENT_BINARY_DIR}/runpath-check-${suffix}")
  file(MAKE_DIRECTORY "${alone}")
  file(COPY "${PROGRAM}" DESTINATION "${alone}")
  # No LD_LIBRARY_PATH, and no display to open should the program start after all.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH QT_QPA_PLATFORM=minimal
                          "${alone}/${name}"
                  RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 20)
  file(REMOVE_RECURSE "${alone}")
  if(NOT errors MATCHES "lib(AIOUSB|Tervox)\\.so: cannot open shared object file")
    message(FATAL_ERROR "${name} copied alone did not stop for want of its libraries "
                        "(result ${result}):\n${errors}")
  endif()
endif()
