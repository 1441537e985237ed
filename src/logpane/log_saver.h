// Save Log As for the log pane: the name suggested, the file asked for with a dialog, and the log
// written to it a slice per turn (LogFileWriter), each line the program wrote with its time
// (LogFileText). What it writes is the pane's text and times as they stand once a file is chosen.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "line_times.h"
#include "log_file.h"
#include "piece_text.h"

namespace logpane {

class LogSaver final : public QObject {
  Q_OBJECT

 public:
  // Asks for the name of a file to save to, suggesting a name for it (no folder: the dialog knows
  // where to start); an empty name when none was chosen.
  using FileDialog = std::function<QString(QWidget* parent, const QString& suggested)>;

  // Saves `text`, whose lines carry `times`, asking over `parent`.
  LogSaver(QWidget& parent, const PieceText& text, const LineTimes& times);

  void SetFileDialog(FileDialog dialog) { fileDialog_ = std::move(dialog); }
  // Asks for a file, with the file dialog, and writes the log to it; nothing while a save is
  // being written, or with no dialog to ask with.
  void SaveAs();
  // Whether a save is still being written.
  [[nodiscard]] bool Saving() const { return writer_ != nullptr; }

 signals:
  // A save left `fileName` as it was, for `reason` in the system's words.
  void SaveFailed(const QString& fileName, const QString& reason);

 private:
  void Save(const QString& fileName);

  QWidget& parent_;
  const PieceText& text_;
  const LineTimes& times_;
  FileDialog fileDialog_;
  std::unique_ptr<LogFileWriter> writer_;
};

}  // namespace logpane
