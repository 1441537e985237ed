# What a Qt program built for Windows needs in its own folder to start from there with nothing on
# PATH: Qt's DLLs, the platform plugin in platforms/, the style in styles/, and the DLLs of the C++
# runtime that Qt's DLLs import (our own executables link that runtime in; Qt's do not).

# The runtime DLLs of a MinGW build, from the compiler's own folders; none under MSVC, whose runtime
# comes with Windows or its redistributable.
set(BRELLIX_RUNTIME_DLLS "")
if(MINGW)
  foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler names no ${dll}, which Qt's DLLs need")
    endif()
    file(REAL_PATH "${path}" path)
    list(APPEND BRELLIX_RUNTIME_DLLS "${path}")
  endforeach()
endif()

# brellix_deploy(<name> [RUNTIME] QT <Qt library targets...> PLUGINS <folder>=<Qt plugin target>...)
# A target <name> that copies the libraries' DLLs and the plugins (and with RUNTIME the runtime
# DLLs) into the folder the build puts its programs in; each program that needs them depends on it.
function(brellix_deploy name)
  cmake_parse_arguments(ARG "RUNTIME" "" "QT;PLUGINS" ${ARGN})
  set(folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder})
  if(ARG_RUNTIME AND BRELLIX_RUNTIME_DLLS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BRELLIX_RUNTIME_DLLS}
                                 ${folder})
  endif()
  foreach(library IN LISTS ARG_QT)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${library}>
                                 ${folder})
  endforeach()
  foreach(plugin IN LISTS ARG_PLUGINS)
    string(REPLACE "=" ";" plugin "${plugin}")
    list(GET plugin 0 subfolder)
    list(GET plugin 1 plugin_target)
    list(APPEND commands
         COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${subfolder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin_target}>
                 ${folder}/${subfolder})
  endforeach()
  add_custom_target(${name} ${commands} VERBATIM)
endfunction()
