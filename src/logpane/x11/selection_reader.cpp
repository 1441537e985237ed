#include "selection_reader.h"

#include <QGuiApplication>

#include "selection_reader_platform.h"

namespace logpane {

// The platform's connection is opened here, where a round trip or two to the server costs nothing
// that matters, rather than in the middle of a paste.
SelectionReader::SelectionReader(QObject* parent, std::chrono::milliseconds timeout)
    : QObject(parent), transfer_(SelectionTransfer::Open(*this, timeout)) {}

SelectionReader::~SelectionReader() = default;

bool SelectionReader::Start(QClipboard::Mode mode) {
  Cancel();
  if (!transfer_ || mode == QClipboard::FindBuffer) {
    return false;
  }
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const bool ownedHere =
      mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
  return !ownedHere && transfer_->Start(mode);
}

void SelectionReader::Cancel() {
  if (transfer_) {
    transfer_->Drop();
  }
}

void SelectionReader::Pause() {
  if (transfer_) {
    transfer_->Pause();
  }
}

void SelectionReader::Resume() {
  if (transfer_) {
    transfer_->Resume();
  }
}

bool SelectionReader::Paused() const {
  return transfer_ && transfer_->Paused();
}

bool SelectionReader::Reading() const {
  return transfer_ && transfer_->Reading();
}

}  // namespace logpane
