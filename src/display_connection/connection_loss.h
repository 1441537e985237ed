// How the application's own connection to its display shows its loss, for LostDisplayWatch. One
// implementation where the build has X11 (connection_loss_x11.cpp) and one where it has not
// (connection_loss_no_x11.cpp), chosen in CMake. Private to display_connection.
#pragma once

#include "display_connection.h"

// Keeps the application's connection and gives the check for its loss; nullptr where there is
// none to watch: the build has no X11, or the application is not on X11.
LostDisplayWatch::DisplayLost WatchApplicationConnection();

// Lets the connection go, which goes with the application object; the check then finds nothing
// lost.
void ForgetApplicationConnection();
