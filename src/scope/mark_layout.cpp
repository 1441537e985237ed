/*
 * Turns the trace's marks into words and label positions for the plot. GroupMarks decides from the
 * columns which marks are drawn as one, GroupLabel words such a run with MarkLabel or with bare
 * kind names, and PlaceLabels takes widths the caller has measured and gives each label an x and a
 * row. The functions keep no state between calls, so the order of the spans matters: columns come
 * in time order, and a label's width has the same index as its column.
 */
#include "mark_layout.h"

#include <algorithm>
#include <utility>

namespace scope {
namespace {

// A mark of an event goes by its kind's name in the trace.
std::string KindName(MarkKind kind) {
  // The store adds this mark itself when times start over, so it is named here before the cast to
  // EventKind that the other kinds go through.
  if (kind == MarkKind::NewRun) {
    return "new run";
  }
  return std::string(board_output::ShapeOf(static_cast<board_output::EventKind>(kind)).name);
}

// The gap between a mark's line and its label.
constexpr int kLabelOffset = 2;

}  // namespace

std::string MarkLabel(const Mark& mark) {
  std::string label = KindName(mark.kind);
  switch (mark.kind) {
    case MarkKind::Direct:
      return label + ' ' + std::to_string(mark.fields[0]) + ',' + std::to_string(mark.fields[1]) +
             ',' + std::to_string(mark.fields[2]);
    case MarkKind::Underrun:
    case MarkKind::Range:
      return label + ' ' + std::to_string(mark.fields[0]);
    case MarkKind::Start:
    case MarkKind::Stop:
    case MarkKind::NewRun:
      break;
  }
  return label;
}

std::vector<MarkGroup> GroupMarks(std::span<const double> columns, double mergePx) {
  std::vector<MarkGroup> groups;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Distance is taken from the group's first mark, not its latest, so a chain of close marks
    // cannot stretch one group: with mergePx 10, columns 0, 6, 12 give a group of two and a group
    // of one.
    if (!groups.empty() && columns[i] - columns[groups.back().first] < mergePx) {
      ++groups.back().count;
    } else {
      groups.push_back({i, 1});
    }
  }
  return groups;
}

std::string GroupLabel(std::span<const Mark> marks) {
  // The kinds in the order they first appear, with their counts.
  std::vector<std::pair<MarkKind, std::size_t>> kinds;
  for (const Mark& mark : marks) {
    const auto found = std::find_if(kinds.begin(), kinds.end(),
                                    [&](const auto& entry) { return entry.first == mark.kind; });
    if (found == kinds.end()) {
      kinds.emplace_back(mark.kind, 1);
    } else {
      ++found->second;
    }
  }
  std::string label;
  const auto add = [&](const std::string& part) { label += (label.empty() ? "" : ", ") + part; };
  // Two marks of different kinds: each says all it has ("stop, direct 0,0,0").
  if (marks.size() <= 2 && kinds.size() == marks.size()) {
    for (const Mark& mark : marks) {
      add(MarkLabel(mark));
    }
    return label;
  }
  // Two marks of one kind come here too and lose their fields: underruns of 3 and 5 slots read
  // "underrun ×2".
  for (const auto& [kind, count] : kinds) {
    // U+00D7, the multiplication sign.
    add(KindName(kind) + (count > 1 ? " \xC3\x97" + std::to_string(count) : std::string()));
  }
  return label;
}

std::vector<LabelSlot> PlaceLabels(std::span<const int> columns, std::span<const int> widths,
                                   int left, int right, int rows, int gap) {
  std::vector<LabelSlot> slots;
  // This start value lets a label at x == left pass the strict test below. A negative `rows`
  // counts as none, leaving every label at -1.
  std::vector<int> rowEnds(static_cast<std::size_t>(std::max(rows, 0)), left - gap - 1);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    int x = columns[i] + kLabelOffset;
    // With right at 100, a 20 wide label for column 95 would end at 117, so it moves to 73.
    if (x + widths[i] > right) {
      x = std::max(columns[i] - kLabelOffset - widths[i], left);
    }
    LabelSlot slot{x, -1};
    for (std::size_t row = 0; row < rowEnds.size(); ++row) {
      if (x > rowEnds[row] + gap) {
        slot.row = static_cast<int>(row);
        rowEnds[row] = x + widths[i];
        break;
      }
    }
    // A label without a row is still pushed, keeping slots and columns at the same indexes, and it
    // takes no room from later labels.
    slots.push_back(slot);
  }
  return slots;
}

}  // namespace scope
