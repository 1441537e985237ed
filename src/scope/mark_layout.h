// How the marks sit on the plot: what each says, which of them are so close at this zoom that they
// are drawn as one (with what they hold counted), and where each label goes so that it stays
// inside the plot and clear of the others.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "trace_store.h"

namespace scope {

// "start", "stop", "direct 0,0,0", "underrun 3", "range 1", "new run".
std::string MarkLabel(const Mark& mark);

// A run of marks, oldest first, drawn as one: marks[first] to marks[first + count - 1].
struct MarkGroup {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Groups marks (in time order, at `columns`) that lie within `mergePx` of their group's first.
std::vector<MarkGroup> GroupMarks(std::span<const double> columns, double mergePx);

// What a group says: one or two marks of different kinds their own labels ("stop, direct 0,0,0");
// more, the kinds in order, each counted when more than one ("stop, direct, start",
// "underrun ×12, stop").
std::string GroupLabel(std::span<const Mark> marks);

// A label's place: its left edge, and the row it is on, or -1 where no row has room for it.
struct LabelSlot {
  int x = 0;
  int row = -1;
};

// Places labels, in column order, just right of their columns; one that would run off the right
// edge (the first column past the plot) moves in to just left of its column, but never past the
// left edge. Each goes on the first of `rows` rows where it clears the label before it by `gap`.
std::vector<LabelSlot> PlaceLabels(std::span<const int> columns, std::span<const int> widths,
                                   int left, int right, int rows, int gap);

}  // namespace scope
