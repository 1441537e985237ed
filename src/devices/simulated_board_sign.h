// The sign by which the program knows our simulated board: a call that only the simulated
// libraries export, beside the vendor's calls, answering a short description of themselves. The
// program never imports it; it looks it up at run time in whichever library provides an imported
// call, so the answer comes from the loaded library itself, whatever its file is called.
#pragma once

#include "device_calls.h"

// The sign's name, and its type: it answers a non-empty description that lives as long as the
// library.
inline constexpr char kSimulatedBoardSign[] = "Simboard_Describe";
using SimulatedBoardSignCall = const char*(DEVICE_CALL*)(void);

// Whether the library (or program) that holds the code at `address` exports the sign, and the
// sign answers a description. False for an address no loaded module holds.
bool ProvidedBySimulatedBoard(const void* address);
