/*
 * Asks for a file name, then passes the log's text and times to a writer, whose callback ends the
 * save and signals a failure if it gives a reason.
 */
#include "log_saver.h"

#include <QDateTime>
#include <utility>

namespace logpane {

LogSaver::LogSaver(QWidget& parent, const PieceText& text, const LineTimes& times)
    : parent_(parent), text_(text), times_(times) {}

void LogSaver::SaveAs() {
  // A request during a save is dropped, not queued: a new writer in writer_ would destroy the one
  // at work.
  if (Saving() || !fileDialog_) {
    return;
  }
  // A name alone: the dialog knows which folder to start in.
  const QString suggested =
      QDateTime::currentDateTime().toString(QStringLiteral("'brellix-test-'yyyyMMdd-HHmmss'.log'"));
  const QString fileName = fileDialog_(&parent_, suggested);
  if (!fileName.isEmpty()) {
    Save(fileName);
  }
}

void LogSaver::Save(const QString& fileName) {
  LogFileText text(text_, times_.Stamps(), NativeLineEnd(), [](qint64 when) {
    // Worked out per time, so lines on either side of a daylight-saving change get their own
    // offsets.
    return QDateTime::fromMSecsSinceEpoch(when).offsetFromUtc();
  });
  writer_ = std::make_unique<LogFileWriter>(fileName, std::move(text),
                                            [this, fileName](const QString& reason) {
                                              // Called from the writer's own turn.
                                              writer_.release()->deleteLater();
                                              // writer_ is already empty here, while the writer
                                              // itself lives until control returns to the event
                                              // loop.
                                              if (!reason.isEmpty()) {
                                                emit SaveFailed(fileName, reason);
                                              }
                                            });
}

}  // namespace logpane
