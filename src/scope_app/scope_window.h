// The brellix-scope window: the plot, the scope's controls in a tool bar (each with a shortcut
// and a tooltip), and the status line. It follows one trace file with a polling timer, sped up
// by a file-system watcher, and redraws at most 60 times a second when something changed.
#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QTimer>
#include <optional>

#include "scope_canvas.h"
#include "trace_follower.h"
#include "trace_reader.h"

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;

namespace scope {

class ScopeWindow : public QMainWindow {
 public:
  explicit ScopeWindow(QWidget* parent = nullptr);

  // Starts following `path`, from its start; a file that does not exist yet is waited for.
  void OpenTrace(const QString& path);

 private:
  void BuildControls();
  void Poll();
  void Frame();
  void SetRunning(bool running);
  void Pan(double share);
  void Zoom(int steps, double anchor);
  void SetTimePerDiv(std::size_t step, double anchor);
  void ShowWholeTrace();
  void Watch();
  std::int64_t SpanUs() const;

  TraceStore store_;
  TraceReader reader_{store_};
  std::optional<TraceFollower> follower_;
  QTimer pollTimer_;
  QTimer frameTimer_;
  QFileSystemWatcher watcher_;

  bool running_ = true;
  bool changed_ = true;
  std::size_t timePerDiv_;
  Trigger trigger_;
  SweepWindow stopped_;

  ScopeCanvas* canvas_ = nullptr;
  QAction* runAction_ = nullptr;
  QAction* triggerAction_ = nullptr;
  QAction* stackedAction_ = nullptr;
  QComboBox* timePerDivBox_ = nullptr;
  QComboBox* channelBox_ = nullptr;
  QSpinBox* levelBox_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace scope
