// Windows: the board's two libraries, AIOUSB.dll and Tervox.dll, are imported like any other, but
// bound late (delay-loaded), so that the program itself chooses the files: from the folders that
// BoardLibraryFolders names, never from the current folder. Binding them all at start keeps the
// rule of a load-time import: a library that lacks a call stops the program before it runs. It is
// needed as well: the stub through which MinGW's delay loading binds a call at its first use keeps
// the integer arguments only, and Tervox_Start's point period (a double) would arrive garbled.
#pragma once

#include <string>

// Loads both libraries, binds every call the program imports from them, and keeps every DLL loaded
// by name from then on to the program's folder and the system folder. Called first thing in main,
// before any call into the libraries. Answers what went wrong, for a person, or nothing.
std::wstring BindBoardLibraries();
