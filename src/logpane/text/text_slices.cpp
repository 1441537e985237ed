#include "text_slices.h"

#include <algorithm>

namespace logpane {

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// A cut just before `at` would split a surrogate pair or a CR LF into two line breaks.
bool SplitsUnit(std::u16string_view text, std::size_t at) {
  const char16_t before = text[at - 1];
  return IsHighSurrogate(before) || (before == u'\r' && text[at] == u'\n');
}

}  // namespace

std::size_t NextSliceEnd(std::u16string_view text, std::size_t from, std::size_t maxUnits) {
  const std::size_t reach = from + std::max<std::size_t>(maxUnits, 1);
  if (reach >= text.size()) {
    return text.size();
  }
  const std::u16string_view window = text.substr(from, reach - from);
  if (const std::size_t lineFeed = window.rfind(u'\n'); lineFeed != std::u16string_view::npos) {
    return from + lineFeed + 1;
  }
  std::size_t end = reach;
  while (end > from + 1 && SplitsUnit(text, end)) {
    --end;
  }
  // A reach of one unit that lands inside a pair takes the whole pair.
  if (SplitsUnit(text, end)) {
    ++end;
  }
  return end;
}

PieceCut CutReadPiece(std::u16string_view piece, std::size_t room) {
  if (piece.size() > room) {
    std::size_t take = room;
    if (take > 0 && IsHighSurrogate(piece[take - 1])) {
      --take;
    }
    return {.take = take, .holdLast = false, .atLimit = true};
  }
  if (!piece.empty() && piece.back() == u'\r') {
    return {.take = piece.size() - 1, .holdLast = true, .atLimit = false};
  }
  return {.take = piece.size(), .holdLast = false, .atLimit = false};
}

}  // namespace logpane
