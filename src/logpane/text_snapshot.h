// A selection of the log pane as it stood when it was made: a copy of the pane's text, which
// shares its pieces, and the span within it. It turns into a string, and into bytes by Qt, only
// when someone reads it; a paste of the pane's own copy reads the pieces instead.
#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include "piece_text.h"

namespace logpane {

class TextSnapshot final : public QMimeData {
  Q_OBJECT

 public:
  TextSnapshot(PieceText text, qsizetype from, qsizetype to);

  // The snapshot that `source` is, or null when it is other data.
  [[nodiscard]] static const TextSnapshot* Of(const QMimeData* source);

  [[nodiscard]] const PieceText& Text() const { return text_; }
  [[nodiscard]] qsizetype From() const { return from_; }
  [[nodiscard]] qsizetype To() const { return to_; }
  [[nodiscard]] qsizetype Size() const { return to_ - from_; }
  // The span alone, as pieces of its own: nothing is copied but the pieces at its two ends.
  [[nodiscard]] PieceText Span() const;
  // `count` units of the span from `offset` on, as plain text: the document's separators as line
  // feeds and its no-break spaces as spaces, one unit for one, as QTextCursor::selectedText()
  // and toPlainText() give them.
  [[nodiscard]] QString PlainText(qsizetype offset, qsizetype count) const;

  [[nodiscard]] QStringList formats() const override;
  [[nodiscard]] bool hasFormat(const QString& mimeType) const override;

 protected:
  [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  PieceText text_;
  qsizetype from_;
  qsizetype to_;
};

}  // namespace logpane
