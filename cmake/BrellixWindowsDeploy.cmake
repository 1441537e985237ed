# What a Qt program built for Windows needs in its own folder to start from there with nothing on
# PATH: Qt's DLLs, the platform plugin in platforms/, the style in styles/, and the DLLs of the C++
# runtime that Qt's DLLs import (our own executables link that runtime in; Qt's do not).

# The runtime DLLs of a MinGW build, from the compiler's own folders; none under MSVC, whose runtime
# comes with Windows or its redistributable. GCC's own unwinds by SEH on 64-bit Windows and by DWARF
# tables on 32-bit, and is named for it.
set(BRELLIX_RUNTIME_DLLS "")
if(MINGW)
  set(libgcc libgcc_s_seh-1.dll)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(libgcc libgcc_s_dw2-1.dll)
  endif()
  foreach(dll IN ITEMS libstdc++-6.dll ${libgcc} libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler names no ${dll}, which Qt's DLLs need")
    endif()
    file(REAL_PATH "${path}" path)
    list(APPEND BRELLIX_RUNTIME_DLLS "${path}")
  endforeach()
endif()

# brellix_deploy_command(<variable> <source> <copy>): in <variable>, the command that puts a
# copy of <source> at <copy>, stripped in a Release build. A Release build is what ships: its
# programs are linked stripped (cmake/mingw-w64.cmake), and the DLLs and plugins put beside them
# are stripped copies, so the build's folder holds exactly what the zip holds and the tests run on
# that.
function(brellix_deploy_command variable source copy)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(${variable} ${CMAKE_STRIP} --strip-all -o ${copy} ${source} PARENT_SCOPE)
  else()
    set(${variable} ${CMAKE_COMMAND} -E copy ${source} ${copy} PARENT_SCOPE)
  endif()
endfunction()

# brellix_deploy(<name> [RUNTIME] QT <Qt library targets...> PLUGINS <folder>=<Qt plugin target>...)
# A target <name> that puts the libraries' DLLs and the plugins (and with RUNTIME the runtime DLLs)
# into the folder the build puts its programs in; each program that needs them depends on it. The
# files' paths in that folder are kept in the global property BRELLIX_DEPLOYED_<name>.
function(brellix_deploy name)
  cmake_parse_arguments(ARG "RUNTIME" "" "QT;PLUGINS" ${ARGN})
  set(folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(sources ${BRELLIX_RUNTIME_DLLS})
  set(subfolders "")
  if(NOT ARG_RUNTIME)
    set(sources "")
  endif()
  foreach(dll IN LISTS sources)
    list(APPEND subfolders .)
  endforeach()
  foreach(library IN LISTS ARG_QT)
    get_target_property(location ${library} LOCATION)
    list(APPEND sources ${location})
    list(APPEND subfolders .)
  endforeach()
  foreach(plugin IN LISTS ARG_PLUGINS)
    string(REPLACE "=" ";" plugin "${plugin}")
    list(GET plugin 0 subfolder)
    list(GET plugin 1 plugin_target)
    get_target_property(location ${plugin_target} LOCATION)
    list(APPEND sources ${location})
    list(APPEND subfolders ${subfolder})
    file(MAKE_DIRECTORY ${folder}/${subfolder})
  endforeach()

  # Each file by a command of its own, run again only when its source changes.
  set(outputs "")
  set(deployed "")
  foreach(source subfolder IN ZIP_LISTS sources subfolders)
    get_filename_component(file_name "${source}" NAME)
    set(relative ${subfolder}/${file_name})
    if(subfolder STREQUAL ".")
      set(relative ${file_name})
    endif()
    brellix_deploy_command(command ${source} ${folder}/${relative})
    add_custom_command(OUTPUT ${folder}/${relative} COMMAND ${command} DEPENDS ${source} VERBATIM)
    list(APPEND outputs ${folder}/${relative})
    list(APPEND deployed ${relative})
  endforeach()
  add_custom_target(${name} DEPENDS ${outputs})
  set_property(GLOBAL PROPERTY BRELLIX_DEPLOYED_${name} ${deployed})
endfunction()
