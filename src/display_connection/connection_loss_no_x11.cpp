#include "connection_loss.h"

// Nothing to watch where there is no X11: the platform ends the program itself, if at all.
LostDisplayWatch::DisplayLost WatchApplicationConnection() {
  return nullptr;
}

void ForgetApplicationConnection() {}
