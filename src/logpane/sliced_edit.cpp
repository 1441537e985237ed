/*
 * Works through a queue of replacements from the front: each has its units removed first, then its
 * text put in where they stood. Next proposes a slice without changing any state, and Applied
 * records it once it is in the document, so the two must alternate, and only while Done() is
 * false.
 */
#include "sliced_edit.h"

#include <QChar>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "text_slices.h"

namespace logpane {

qsizetype SlicedEdit::InsertSize(const Edit& edit) {
  return edit.insert.isEmpty() ? static_cast<qsizetype>(edit.pieces.size()) : edit.insert.size();
}

void SlicedEdit::Add(Edit edit) {
  edits_.push_back(std::move(edit));
  // A longer queue already has its front placed, and a new edit's kAfterLast can't be resolved
  // until those before it are done.
  if (edits_.size() == 1) {
    Settle();
  }
}

qsizetype SlicedEdit::Removing() const {
  qsizetype units = 0;
  for (const Edit& edit : edits_) {
    units += edit.remove;
  }
  return units;
}

qsizetype SlicedEdit::Adding() const {
  // InsertSize counts the front edit's whole text, so what has gone in comes off: 40 of 100 units
  // in, with 10 more queued, leave 70.
  qsizetype units = -inserted_;
  for (const Edit& edit : edits_) {
    units += InsertSize(edit);
  }
  return units;
}

void SlicedEdit::Settle() {
  while (!edits_.empty()) {
    Edit& front = edits_.front();
    if (front.position == kAfterLast) {
      front.position = end_;
    }
    if (inserted_ == 0 && front.remove == 0) {
      at_ = front.position;
    }
    if (front.remove > 0 || inserted_ < InsertSize(front)) {
      return;
    }
    end_ = at_;
    edits_.pop_front();
    inserted_ = 0;
  }
}

SlicedEdit::Slice SlicedEdit::Next(qsizetype budget, const PieceText& text) {
  budget = std::max<qsizetype>(budget, 1);
  Edit& edit = edits_.front();
  if (edit.remove > 0) {
    qsizetype count = std::min(edit.remove, budget);
    // With 5 units to remove and a budget of 3, a pair that starts at the third unit makes the
    // slice 2; a slice of one unit grows to 2 instead, or it would remove nothing.
    if (count < edit.remove &&
        QChar::isHighSurrogate(
            text.Mid(static_cast<std::size_t>(edit.position + count - 1), 1).front())) {
      count += count > 1 ? -1 : 1;
    }
    return {.position = edit.position, .remove = count, .insert = {}, .units = count};
  }
  // What may go in this time, and one unit more to tell whether a cut splits anything.
  const qsizetype total = InsertSize(edit);
  const auto reach = static_cast<std::size_t>(std::min(budget + 1, total - inserted_));
  const std::u16string fromPieces =
      edit.insert.isEmpty() ? edit.pieces.Mid(static_cast<std::size_t>(inserted_), reach)
                            : std::u16string();
  const std::u16string_view window =
      edit.insert.isEmpty() ? std::u16string_view(fromPieces)
                            : std::u16string_view(QStringView(edit.insert).utf16(),
                                                  static_cast<std::size_t>(edit.insert.size()))
                                  .substr(static_cast<std::size_t>(inserted_), reach);
  const std::size_t end = NextSliceEnd(window, 0, static_cast<std::size_t>(budget));
  return {.position = at_,
          .remove = 0,
          .insert = QStringView(window.data(), static_cast<qsizetype>(end)).toString(),
          .units = static_cast<qsizetype>(end)};
}

void SlicedEdit::Applied(const Slice& slice, int end) {
  Edit& edit = edits_.front();
  if (slice.remove > 0) {
    edit.remove -= slice.remove;
    if (edit.remove == 0) {
      at_ = edit.position;
    }
  } else {
    inserted_ += slice.units;
    // inserted_ counts source units and at_ document positions: a, b, CR, LF put in at 10 add 4 to
    // the first but end at 13.
    at_ = end;
  }
  Settle();
}

}  // namespace logpane
