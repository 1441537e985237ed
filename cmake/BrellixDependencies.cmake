# Every outside package the build uses, found once here for the whole tree before any folder of
# it, so that a target links what it needs whatever the order of the folders. Each comes from
# Debian 12 (scripts/setup.sh installs them); a cross build finds its target's in its own root.

if(BRELLIX_BUILD_APP)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
  # Where Qt runs on X11 (its xcb platform), the selection transfer and the display's watch speak
  # to the X server themselves, with the libraries Qt's platform links: xcb, and Xlib for the name
  # of the display Qt opened. QT_FEATURE_xcb is the feature QT_CONFIG(xcb) reads in the code, and
  # chooses the files built where there is no X11.
  if(QT_FEATURE_xcb)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  endif()
  if(BRELLIX_BUILD_TESTS OR BRELLIX_BUILD_BENCH)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  endif()
endif()

if(BRELLIX_BUILD_TESTS)
  # A cross build has no GoogleTest for its target installed, so it builds one from source; SYSTEM
  # keeps our warning set off its headers, as for the installed one. Under MSVC it takes the same
  # runtime library as our targets (the DLL one, CMake's default) rather than its own static
  # choice.
  if(BRELLIX_GTEST_SOURCE_DIR)
    block()
      set(INSTALL_GTEST OFF)
      set(gtest_force_shared_crt ON)
      add_subdirectory(${BRELLIX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                       EXCLUDE_FROM_ALL SYSTEM)
    endblock()
  else()
    find_package(GTest REQUIRED)
  endif()

  # What the tests run on an X server of their own, on Linux and, for a Windows build under wine,
  # from Linux: the driver of the whole programs and the programs it drives them with.
  if(BRELLIX_BUILD_APP AND (NOT WIN32 OR CMAKE_CROSSCOMPILING))
    find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
    find_program(XVFB_PROGRAM Xvfb REQUIRED)
    find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
    # ImageMagick's import, to see whether the log pane shows a line.
    find_program(IMPORT_PROGRAM import REQUIRED)
    # xclip, to read what the error box copies, and to own and read selections.
    find_program(XCLIP_PROGRAM xclip REQUIRED)
    # xprop, to read a window's icon.
    find_program(XPROP_PROGRAM xprop REQUIRED)
    find_program(NOHUP_PROGRAM nohup REQUIRED)
  endif()
  # icoutils' wrestool, to read the resources of the Windows programs and DLLs.
  if(WIN32 AND BRELLIX_BUILD_APP)
    find_program(WRESTOOL_PROGRAM wrestool REQUIRED)
  endif()
endif()

if(BRELLIX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
