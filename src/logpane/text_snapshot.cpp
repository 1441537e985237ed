/*
 * Keeps a copy of the pane's text with the bounds of a span in it, and answers Qt's requests for
 * data from that. Plain text is the one format offered, built anew at each read by gathering the
 * span's pieces and then swapping the document's special characters.
 */
#include "text_snapshot.h"

#include <QVariant>
#include <algorithm>
#include <utility>

namespace logpane {

namespace {

const QString& PlainTextFormat() {
  static const QString format = QStringLiteral("text/plain");
  return format;
}

// The document's own separators and spaces as toPlainText() gives them, one character for one.
QString MakePlain(QString text) {
  for (QChar& unit : text) {
    switch (unit.unicode()) {
      case QChar::ParagraphSeparator:
      case QChar::LineSeparator:
      case 0xFDD0:  // the start of a frame
      case 0xFDD1:  // the end of a frame
        unit = u'\n';
        break;
      case QChar::Nbsp:
        unit = u' ';
        break;
      default:
        break;
    }
  }
  return text;
}

}  // namespace

// text_ is declared first, so it is set before the bounds that are clamped to its size. An end
// before the start gives an empty span.
TextSnapshot::TextSnapshot(PieceText text, qsizetype from, qsizetype to)
    : text_(std::move(text)),
      from_(std::clamp<qsizetype>(from, 0, static_cast<qsizetype>(text_.size()))),
      to_(std::clamp<qsizetype>(to, from_, static_cast<qsizetype>(text_.size()))) {}

const TextSnapshot* TextSnapshot::Of(const QMimeData* source) {
  return qobject_cast<const TextSnapshot*>(source);
}

PieceText TextSnapshot::Span() const {
  PieceText span = text_;
  // The tail goes first, while to_ still counts from the text's start: of 10 units with a span
  // from 3 to 7, 3 go at the end, then 3 at the front, leaving 4.
  span.Replace(static_cast<std::size_t>(to_), span.size() - static_cast<std::size_t>(to_), {});
  span.Replace(0, static_cast<std::size_t>(from_), {});
  return span;
}

QStringList TextSnapshot::formats() const {
  return {PlainTextFormat()};
}

bool TextSnapshot::hasFormat(const QString& mimeType) const {
  return mimeType == PlainTextFormat();
}

QVariant TextSnapshot::retrieveData(const QString& mimeType, QMetaType /*type*/) const {
  if (mimeType != PlainTextFormat()) {
    return {};
  }
  return PlainText(0, Size());
}

QString TextSnapshot::PlainText(qsizetype offset, qsizetype count) const {
  offset = std::clamp<qsizetype>(offset, 0, Size());
  // In a span of 5 units, offset 3 and count 9 give 2 units.
  count = std::clamp<qsizetype>(count, 0, Size() - offset);
  QString text;
  text.reserve(count);
  text_.ForEachPiece(static_cast<std::size_t>(from_ + offset), static_cast<std::size_t>(count),
                     [&text](std::u16string_view piece) { text.append(QStringView(piece)); });
  return MakePlain(std::move(text));
}

}  // namespace logpane
