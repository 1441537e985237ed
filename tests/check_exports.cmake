# cmake (-DNM=<nm> | -DOBJDUMP=<objdump>) -DLIBRARY=<file> -DEXPECTED=<name>,<name>,...
#       -P check_exports.cmake
# Fails unless the shared library exports exactly the listed names, no more, no fewer: the
# defined dynamic symbols of an ELF library (nm), or the export table of a DLL (objdump).
if(OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  set(tool "${OBJDUMP}")
  # The names follow the table's heading, one "\t[ <n>] <name>" a line, up to an empty line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t[^\n]*\n)*" listing "${listing}")
  string(REGEX REPLACE "\\[Ordinal/Name Pointer\\] Table\n" "" listing "${listing}")
else()
  execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  set(tool "${NM}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${tool} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "([^ ]+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nbut should export exactly\n  ${expected}")
endif()
