#include "piece_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace logpane {

PieceText::PieceText(std::size_t pieceUnits)
    // Below 4 units, two even cuts of a text that just outgrew one piece could fit in one.
    : pieceUnits_(std::max<std::size_t>(pieceUnits, 4)) {}

std::size_t PieceText::PieceAt(std::size_t pos) const {
  return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), pos) -
                                  ends_.begin());
}

std::size_t PieceText::SmallestCut(std::size_t units) const {
  if (units == 0) {
    return 0;
  }
  return units / ((units + pieceUnits_ - 1) / pieceUnits_);
}

void PieceText::Replace(std::size_t pos, std::size_t removed, std::u16string_view added) {
  const std::size_t total = size();
  pos = std::min(pos, total);
  removed = std::min(removed, total - pos);
  if (removed == 0 && added.empty()) {
    return;
  }
  const std::size_t stop = pos + removed;
  const std::size_t count = pieces_.size();

  // The pieces that hold the removed units, or `pos` or `stop` inside them: [touchedFrom,
  // touchedTo). An insertion where one piece meets the next touches none.
  const std::size_t touchedFrom = PieceAt(pos);
  std::size_t touchedTo = 0;
  if (stop > 0) {
    const auto holdsStop = std::lower_bound(ends_.begin(), ends_.end(), stop);
    touchedTo = std::min(count, static_cast<std::size_t>(holdsStop - ends_.begin()) + 1);
  }
  std::u16string_view head;
  std::u16string_view tail;
  if (touchedFrom < touchedTo) {
    head = std::u16string_view(*pieces_[touchedFrom]).substr(0, pos - PieceStart(touchedFrom));
    tail = std::u16string_view(*pieces_[touchedTo - 1]).substr(stop - PieceStart(touchedTo - 1));
  }

  // Neighbours join the rebuilt run where one would fit in a piece with the cut next to it, so
  // that pieces never dwindle.
  std::size_t from = touchedFrom;
  std::size_t to = touchedTo;
  std::size_t units = head.size() + added.size() + tail.size();
  for (bool merged = true; merged;) {
    merged = false;
    if (units == 0) {
      // Nothing left between them: the two neighbours meet.
      if (from > 0 && to < count && PieceSize(from - 1) + PieceSize(to) <= pieceUnits_) {
        --from;
        units = PieceSize(from) + PieceSize(to);
        ++to;
        merged = true;
      }
      continue;
    }
    if (from > 0 && PieceSize(from - 1) + SmallestCut(units) <= pieceUnits_) {
      --from;
      units += PieceSize(from);
      merged = true;
    }
    if (to < count && PieceSize(to) + SmallestCut(units) <= pieceUnits_) {
      units += PieceSize(to);
      ++to;
      merged = true;
    }
  }

  std::vector<std::u16string_view> parts;
  for (std::size_t index = from; index < touchedFrom; ++index) {
    parts.emplace_back(*pieces_[index]);
  }
  parts.insert(parts.end(), {head, added, tail});
  for (std::size_t index = touchedTo; index < to; ++index) {
    parts.emplace_back(*pieces_[index]);
  }

  // The run is cut evenly: any two neighbouring cuts of a run longer than a piece exceed one.
  std::vector<Piece> rebuilt;
  if (units > 0) {
    const std::size_t cuts = (units + pieceUnits_ - 1) / pieceUnits_;
    rebuilt.reserve(cuts);
    auto part = parts.begin();
    for (std::size_t cut = 0; cut < cuts; ++cut) {
      const std::size_t cutUnits = units / cuts + (cut < units % cuts ? 1 : 0);
      std::u16string piece;
      piece.reserve(cutUnits);
      while (piece.size() < cutUnits) {
        const std::size_t take = std::min(cutUnits - piece.size(), part->size());
        piece.append(part->substr(0, take));
        *part = part->substr(take);
        if (part->empty()) {
          ++part;
        }
      }
      rebuilt.push_back(std::make_shared<std::u16string>(std::move(piece)));
    }
  }

  const auto at = pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(from),
                                pieces_.begin() + static_cast<std::ptrdiff_t>(to));
  pieces_.insert(at, std::make_move_iterator(rebuilt.begin()),
                 std::make_move_iterator(rebuilt.end()));
  ends_.resize(pieces_.size());
  for (std::size_t index = from; index < pieces_.size(); ++index) {
    ends_[index] = PieceStart(index) + PieceSize(index);
  }
}

std::u16string PieceText::Mid(std::size_t pos, std::size_t n) const {
  std::u16string units;
  units.reserve(std::min(n, size() - std::min(pos, size())));
  ForEachPiece(pos, n, [&units](std::u16string_view piece) { units.append(piece); });
  return units;
}

void PieceText::ForEachPiece(std::size_t pos, std::size_t n,
                             const std::function<void(std::u16string_view)>& visit) const {
  pos = std::min(pos, size());
  n = std::min(n, size() - pos);
  for (std::size_t index = PieceAt(pos); n > 0; ++index) {
    const std::u16string_view piece =
        std::u16string_view(*pieces_[index]).substr(pos - PieceStart(index));
    const std::size_t take = std::min(n, piece.size());
    visit(piece.substr(0, take));
    pos += take;
    n -= take;
  }
}

}  // namespace logpane
