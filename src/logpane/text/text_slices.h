// Where a long UTF-16 text is cut into slices that are inserted one at a time, so that no single
// insertion takes long. A cut never splits a character or a line break: joined again in order,
// the slices read exactly as the whole text.
#pragma once

#include <cstddef>
#include <string_view>

// The end of the slice that starts at `from`: at most `maxUnits` code units on, just after the
// last line feed in that reach where there is one, otherwise at the reach, moved back off a
// surrogate pair or a CR LF it would cut through. Returns text.size() once the rest fits, and
// always moves at least one character on, so that cutting slices from 0 ends.
std::size_t NextSliceEnd(std::u16string_view text, std::size_t from, std::size_t maxUnits);
