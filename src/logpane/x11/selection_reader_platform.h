// What the display's platform does for SelectionReader: its own connection to the display and the
// transfer under way on it. One implementation where the build has X11 (selection_reader_x11.cpp)
// and one where it has not (selection_reader_no_x11.cpp), chosen in CMake; selection_reader.cpp
// keeps the reader's rules on it. Private to logpane_x11.
#pragma once

#include <QClipboard>
#include <chrono>
#include <memory>

namespace logpane {

class SelectionReader;

class SelectionTransfer {
 public:
  // The transfers for `reader`, whose signals they send; nullptr where there is nothing to read
  // with: the build has no X11, or the application is not on X11. `timeout` is the silence the
  // owner is allowed.
  static std::unique_ptr<SelectionTransfer> Open(SelectionReader& reader,
                                                 std::chrono::milliseconds timeout);

  SelectionTransfer(const SelectionTransfer&) = delete;
  SelectionTransfer& operator=(const SelectionTransfer&) = delete;
  SelectionTransfer(SelectionTransfer&&) = delete;
  SelectionTransfer& operator=(SelectionTransfer&&) = delete;
  virtual ~SelectionTransfer() = default;

  // Asks the owner of `mode`'s selection for its text; false where no connection to the display
  // could be made. A transfer under way is dropped first.
  virtual bool Start(QClipboard::Mode mode) = 0;
  // Drops the transfer under way, if any, with no signal.
  virtual void Drop() = 0;
  [[nodiscard]] virtual bool Reading() const = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  [[nodiscard]] virtual bool Paused() const = 0;

 protected:
  SelectionTransfer() = default;
};

}  // namespace logpane
