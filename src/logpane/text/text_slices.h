// Where a long UTF-16 text is cut into slices that are inserted one at a time, so that no single
// insertion takes long, and where a text read in pieces is cut before each piece goes in. A cut
// never splits a character or a line break: joined again in order, the slices read exactly as the
// whole text.
#pragma once

#include <cstddef>
#include <string_view>

namespace logpane {

// The end of the slice that starts at `from`: at most `maxUnits` code units on, just after the
// last line feed in that reach where there is one, otherwise at the reach, moved back off a
// surrogate pair or a CR LF it would cut through. Returns text.size() once the rest fits, and
// always moves at least one character on, so that cutting slices from 0 ends.
std::size_t NextSliceEnd(std::u16string_view text, std::size_t from, std::size_t maxUnits);

// How a piece of a text read in pieces goes in, where what goes in stops at a limit.
struct PieceCut {
  // Units from the piece's start that go in now.
  std::size_t take = 0;
  // The piece's last unit, a CR, waits for the next piece, which may start with the LF of a CR LF
  // that has to go in as one line break; at the end of the text it goes in alone.
  bool holdLast = false;
  // The limit is reached: nothing after `take` goes in, and the reading ends.
  bool atLimit = false;
};

// The cut of `piece` (what came, after any unit held back from the piece before) when `room`
// units are left under the limit. Past the limit, a character whose two halves it falls between
// is left out whole.
PieceCut CutReadPiece(std::u16string_view piece, std::size_t room);

}  // namespace logpane
