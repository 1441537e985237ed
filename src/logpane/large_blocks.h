// How the C library hands out large blocks of memory, set once at start. A step of undo grows its
// text a slice at a time as a large paste or deletion goes in; where large blocks come from fresh
// pages, growing one remaps its pages rather than copying megabytes in a turn of the event loop.
#pragma once

// Keeps every block of 128 KiB or more on pages of its own (glibc only; elsewhere nothing). glibc
// starts there but raises the bar after freeing such a block, and a later growth of a 10 MB step
// then copies it whole: 25 to 35 ms in one turn. Pieces of the pane's text (32 KiB) stay below it.
void MapLargeBlocks();
