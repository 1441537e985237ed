#include "scope_source.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "boards_menu.h"

namespace scope {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds{50};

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
  auto* live = std::get_if<Live>(&input_);
  if (live == nullptr || !live->boards) {
    reader_.Reset();
    live = &input_.emplace<Live>();
    const live::Folder folder = live::BoardFolder(false);
    live->problem = QString::fromStdString(folder.problem);
    if (folder.problem.empty()) {
      live->boards = std::make_unique<LiveBoards>(folder.path);
    }
  }
  if (!live->boards) {
    return;
  }
  if (board != nullptr) {
    live->boards->Pick(*board);
  } else {
    live->boards->FollowNewest();
  }
}

ScopeSource::Progress ScopeSource::Poll() {
  Progress progress;
  if (auto* trace = std::get_if<TraceFollower>(&input_)) {
    const TraceFollower::Progress read = trace->Poll(reader_);
    progress.changed = read.bytes > 0 || read.restarted;
    // A file larger than one poll reads is read on at once, between frames.
    progress.next = read.behind ? std::chrono::milliseconds{0} : kPollInterval;
  } else if (auto* live = std::get_if<Live>(&input_)) {
    if (live->boards) {
      const LiveBoards::Progress read = live->boards->Poll(store_);
      progress.switched = read.switched;
      progress.changed = read.switched || read.events > 0 || read.lost > 0;
    }
    const QString state = LiveState(live->boards.get(), live->problem);
    progress.changed = progress.changed || state != live->state;
    live->state = state;
    progress.next = kPollInterval;
  }
  return progress;
}

QString ScopeSource::Caption() const {
  if (const auto* trace = std::get_if<TraceFollower>(&input_)) {
    return Tr("Brellix Scope — %1").arg(QFileInfo(PathText(*trace)).fileName());
  }
  if (const auto* live = std::get_if<Live>(&input_); live != nullptr && live->boards) {
    return LiveCaption(*live->boards);
  }
  return Tr("Brellix Scope");
}

QString ScopeSource::State(const QString& sweep) const {
  if (const auto* trace = std::get_if<TraceFollower>(&input_)) {
    return trace->GetState() == TraceFollower::State::Waiting
               ? Tr("waiting for %1").arg(PathText(*trace))
               : sweep;
  }
  if (const auto* live = std::get_if<Live>(&input_)) {
    return live->state;
  }
  return Tr("no trace open (Ctrl+O)");
}

QString ScopeSource::Notice() const {
  const auto* live = std::get_if<Live>(&input_);
  return live != nullptr && ShownBoard() == nullptr ? live->state : QString();
}

const TraceFollower* ScopeSource::Trace() const {
  return std::get_if<TraceFollower>(&input_);
}

std::vector<live::BoardEntry> ScopeSource::RunningBoards() const {
  if (const auto* live = std::get_if<Live>(&input_); live != nullptr && live->boards) {
    return live->boards->Running();
  }
  return live::RunningBoards(live::BoardFolder(false).path);
}

const live::BoardEntry* ScopeSource::ShownBoard() const {
  const auto* live = std::get_if<Live>(&input_);
  return live != nullptr && live->boards ? live->boards->Shown() : nullptr;
}

}  // namespace scope
