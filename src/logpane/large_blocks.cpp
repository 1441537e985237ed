/*
 * Fixes glibc's mmap threshold; setting it explicitly disables its automatic adjustment.
 */
#include "large_blocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MapLargeBlocks() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
