// The log written to a file: what the file holds (LogFileText, plain data) and the writing of it
// a slice per turn of the event loop (LogFileWriter), so that a large log never holds the
// window's thread, which the top-up of the board's queue shares, for long.
//
// The file is UTF-8, one line for each line of the pane, each ended as the platform ends the
// lines of a text file. A line that carries a program's time starts with it in ISO 8601, local
// time to the millisecond with its offset from UTC, and two spaces; the user's own lines stand
// as they are. The text is the pane's as a copy gives it. It is written to a temporary file
// beside the one named, which takes its place only once it is whole.
#pragma once

#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "line_times.h"
#include "text_snapshot.h"

namespace logpane {

// `when` (milliseconds since 1970) as the file writes it, in local time `offsetSeconds` ahead of
// UTC: 2026-12-17T14:03:22.481+01:00.
QString LogFileTime(qint64 when, int offsetSeconds);

// The ends of lines in a text file on this platform.
QString NativeLineEnd();

class LogFileText {
 public:
  // The offset from UTC of local time at a moment, in seconds.
  using LocalOffset = std::function<int(qint64 when)>;

  // `times` in the order of `text`, their positions in it.
  LogFileText(PieceText text, std::vector<LineStamp> times, QString lineEnd,
              LocalOffset localOffset);

  [[nodiscard]] bool Done() const { return done_; }
  // The bytes of the lines that end within the next `units` units of the log, and at its end of
  // the last one.
  [[nodiscard]] QByteArray Next(qsizetype units);

 private:
  void EndLine(QString& out, qsizetype end);

  PieceText text_;
  std::vector<LineStamp> times_;
  QString lineEnd_;
  LocalOffset localOffset_;
  // Where the next units are read, where the line being gathered starts, and what of it has come.
  qsizetype at_ = 0;
  qsizetype lineStart_ = 0;
  QString line_;
  // The first time not yet passed.
  std::size_t nextTime_ = 0;
  bool done_ = false;
};

class LogFileWriter final : public QObject {
  Q_OBJECT

 public:
  // Units of the log written in one turn: a millisecond or two.
  static constexpr qsizetype kUnitsPerTurn = qsizetype{128} * 1024;

  // Starts writing `text` to `fileName`; `done` is called once, with an empty reason when the
  // file is whole and in its place, else with the system's reason, the named file left as it
  // was.
  LogFileWriter(const QString& fileName, LogFileText text,
                std::function<void(const QString& reason)> done);

 private:
  void WriteSome();
  [[nodiscard]] QString OpenFailure() const;
  void Finish(const QString& reason);

  QSaveFile file_;
  LogFileText text_;
  std::function<void(const QString&)> done_;
  QTimer turn_;
};

}  // namespace logpane
