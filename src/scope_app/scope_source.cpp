/*
 * Holds the window's input in one variant and answers each question from the alternative in it, so
 * taking up a new input destroys the one before. A trace file is read through the reader, while
 * live boards are polled straight into the store; Poll reports both in the same terms. With
 * nothing open, Poll reports no change and asks for no further poll.
 */
#include "scope_source.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace scope {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds{50};

// The class is no QObject and has no tr() of its own, so the translation context is named by hand.
QString Tr(const char* text) {
  return QCoreApplication::translate("ScopeSource", text);
}

QString PathText(const TraceFollower& trace) {
  return QString::fromStdWString(trace.Path().wstring());
}

}  // namespace

ScopeSource::ScopeSource(TraceReader& reader, TraceStore& store) : reader_(reader), store_(store) {}

void ScopeSource::OpenTrace(const QString& path) {
  reader_.Reset();
  input_.emplace<TraceFollower>(path.toStdWString());
}

void ScopeSource::FollowBoards(const live::BoardEntry* board) {
  auto* live = std::get_if<LiveBoards>(&input_);
  if (live == nullptr || !live->HasFolder()) {
    reader_.Reset();
    // The emplace destroys whatever `live` pointed to, so the pointer is taken anew from its
    // result.
    live = &input_.emplace<LiveBoards>(live::BoardFolder(false));
  }
  if (board != nullptr) {
    live->Pick(*board);
  } else {
    live->FollowNewest();
  }
}

ScopeSource::Progress ScopeSource::Poll() {
  Progress progress;
  if (auto* trace = std::get_if<TraceFollower>(&input_)) {
    const TraceFollower::Progress read = trace->Poll(reader_);
    // A restart counts as a change even when it brought no bytes.
    progress.changed = read.bytes > 0 || read.restarted;
    // A file larger than one poll reads is read on at once, between frames.
    progress.pollAgainIn = read.behind ? std::chrono::milliseconds{0} : kPollInterval;
  } else if (auto* live = std::get_if<LiveBoards>(&input_)) {
    const LiveBoards::Progress read = live->Poll(store_);
    progress.switched = read.switched;
    progress.changed = read.changed;
    progress.pollAgainIn = kPollInterval;
  }
  return progress;
}

QString ScopeSource::Caption() const {
  if (const auto* trace = std::get_if<TraceFollower>(&input_)) {
    return Tr("Brellix Scope — %1").arg(QFileInfo(PathText(*trace)).fileName());
  }
  // Without a board folder there is no board to name, and the plain title below serves.
  if (const auto* live = std::get_if<LiveBoards>(&input_); live != nullptr && live->HasFolder()) {
    return Tr("Brellix Scope — %1").arg(QString::fromStdString(live->Caption()));
  }
  return Tr("Brellix Scope");
}

QString ScopeSource::State(const std::string& sweepState, const KeyNames& keys) const {
  if (const auto* trace = std::get_if<TraceFollower>(&input_)) {
    // `sweepState` is used only once the file is no longer waited for; until then the full path is
    // shown, not the bare file name of the caption.
    return trace->GetState() == TraceFollower::State::Waiting
               ? Tr("waiting for %1").arg(PathText(*trace))
               : QString::fromStdString(sweepState);
  }
  if (const auto* live = std::get_if<LiveBoards>(&input_)) {
    return QString::fromStdString(live->State(keys));
  }
  return Tr("no trace open (%1)").arg(QString::fromStdString(keys.openTrace));
}

QString ScopeSource::Notice(const KeyNames& keys) const {
  const auto* live = std::get_if<LiveBoards>(&input_);
  // Gives the same words as State, but only for live boards with none shown.
  return live != nullptr && live->ShownBoard() == nullptr
             ? QString::fromStdString(live->State(keys))
             : QString();
}

const TraceFollower* ScopeSource::Trace() const {
  return std::get_if<TraceFollower>(&input_);
}

std::vector<live::BoardEntry> ScopeSource::RunningBoards() const {
  if (const auto* live = std::get_if<LiveBoards>(&input_); live != nullptr && live->HasFolder()) {
    return live->RunningBoards();
  }
  return live::RunningBoards(live::BoardFolder(false).path);
}

const live::BoardEntry* ScopeSource::ShownBoard() const {
  const auto* live = std::get_if<LiveBoards>(&input_);
  return live != nullptr ? live->ShownBoard() : nullptr;
}

}  // namespace scope
