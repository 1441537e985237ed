# Cross-compiles for 64-bit Windows with mingw-w64 and runs what it builds under wine, so ctest
# drives the Windows test executables from a Linux machine. The posix thread-model compilers give
# std::thread, std::mutex and friends through winpthread. cmake/mingw-w64-i686.cmake sets the
# processor and the triple for 32-bit Windows before it reads this file.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT CMAKE_SYSTEM_PROCESSOR)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
endif()
set(BRELLIX_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${BRELLIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRELLIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRELLIX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRELLIX_MINGW_TRIPLE})
# Qt for Windows is a second root to search (scripts/qt-mingw.sh prints its folder); its moc, rcc
# and uic are the host's, of the same version (QT_HOST_PATH).
if(BRELLIX_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH ${BRELLIX_QT_MINGW})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so an .exe or .dll needs nothing beside it but the
# system's own DLLs and ours.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# A Release build is what ships to users: linked without symbols or debug information.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")

find_program(BRELLIX_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRELLIX_WINE})
