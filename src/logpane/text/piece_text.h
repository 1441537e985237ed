// A UTF-16 text kept as a sequence of immutable pieces shared between copies, so that a change
// copies only the pieces it touches and a copy of the whole text costs a pointer per piece. A copy
// is a value: it keeps reading the text as it was, whatever later happens to the original.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace logpane {

class PieceText {
 public:
  // 16,384 units (32 KiB) a piece: a change copies one or two in a few microseconds; each stays
  // below the C library's threshold for mapping fresh pages (128 KiB), so pieces reuse the memory
  // that earlier ones freed; a 5 MB log is a few hundred of them, so the index that every change
  // renews stays a few kilobytes; and one is one slice of a paste.
  static constexpr std::size_t kPieceUnits = std::size_t{16} * 1024;

  // Pieces hold at most `pieceUnits` units (at least 4; smaller sizes are for tests).
  explicit PieceText(std::size_t pieceUnits = kPieceUnits);

  [[nodiscard]] std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  [[nodiscard]] bool empty() const { return ends_.empty(); }

  // Replaces the `removed` units from `pos` with `added`. A position past the end is taken as
  // the end, and `removed` as far as the text goes. Copies the pieces the change touches and at
  // most a neighbour or two it merges with, never the rest, and renews the index of pieces.
  void Replace(std::size_t pos, std::size_t removed, std::u16string_view added);
  void Append(std::u16string_view added) { Replace(size(), 0, added); }

  // The units in [pos, pos + n), clamped to the text as Replace clamps.
  [[nodiscard]] std::u16string Mid(std::size_t pos, std::size_t n) const;

  // Hands the units in [pos, pos + n) to `visit` in order, one view per piece they cross, without
  // building one string; clamped as Mid. A view is valid while this text is, and may end between
  // the two units of a surrogate pair or of a CR LF: pieces are cut by units, not characters.
  void ForEachPiece(std::size_t pos, std::size_t n,
                    const std::function<void(std::u16string_view)>& visit) const;

 private:
  using Piece = std::shared_ptr<const std::u16string>;

  [[nodiscard]] std::size_t PieceSize(std::size_t index) const { return pieces_[index]->size(); }
  [[nodiscard]] std::size_t PieceStart(std::size_t index) const {
    return index == 0 ? 0 : ends_[index - 1];
  }
  // The index of the piece that holds unit `pos`, or the number of pieces for the end.
  [[nodiscard]] std::size_t PieceAt(std::size_t pos) const;
  // The smallest of the pieces that `units` are cut into.
  [[nodiscard]] std::size_t SmallestCut(std::size_t units) const;

  std::size_t pieceUnits_;
  // None empty, none longer than pieceUnits_, and no two neighbours that would fit in one.
  std::vector<Piece> pieces_;
  // Where each piece ends in the text: the index for finding a position.
  std::vector<std::size_t> ends_;
};

}  // namespace logpane
