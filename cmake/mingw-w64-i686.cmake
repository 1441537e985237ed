# Cross-compiles for 32-bit Windows (x86) with mingw-w64, as cmake/mingw-w64.cmake does for 64-bit:
# the same settings for the i686 compilers. What it builds runs under wine where wine can run 32-bit
# programs (wine32), as 64-bit Windows runs them (WoW64).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
