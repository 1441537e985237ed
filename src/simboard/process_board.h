// The one simulated board of the process, which the simulated AIOUSB and Tervox libraries share:
// the wave engine plays on the very channels that DACMultiDirect writes.
#pragma once

#include "simboard_export.h"
#include "simulated_board.h"

namespace simboard {

// Made at its first use, from the settings in the environment (malformed ones reported once on
// standard error), on the steady clock counted from this library's load, with its trace in the
// file SIMBOARD_TRACE names. Its trace is written out in full when the library unloads.
SIMBOARD_EXPORT SimulatedBoard& ProcessBoard();

}  // namespace simboard
