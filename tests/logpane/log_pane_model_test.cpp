// The real log pane driven by seeded random sequences of what a user does and of lines the
// program appends, at any moment, also while a large edit or undo goes in slice by slice, and
// checked after every step against a plain model: a string, a cursor and two stacks of steps,
// where everything takes effect in the order it happened, and beside the string the time of the
// program's line that each character started, if it did: a line shows the first such time it
// holds. A change takes the times of what it removes and puts in none; an undo gives back the
// times its change took, so a change that gives back the text but not its times is a step.
//
// LOG_PANE_MODEL_SEEDS=first:count and LOG_PANE_MODEL_STEPS=n run more: scripts/log-pane-model.sh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "log_pane.h"

namespace {

using logpane::LineTimes;
using logpane::LogPane;

constexpr QChar kBreak = QChar::ParagraphSeparator;

// Beside each unit of the text: the time of the program's line that it started, or 0.
using Times = std::vector<qint64>;

struct Change {
  int position = 0;
  QString removed;
  QString added;
  Times removedTimes;
};

struct Step {
  std::vector<Change> changes;
  // What typing may still join: an insertion, or a run of Backspace or Delete.
  enum class Typing { kNo, kInsert, kDelete } typing = Typing::kNo;
};

// The pane as the user expects it: the raw text (line breaks as U+2029), the selection, the
// clipboard and the history, each action applied whole, in order.
class Model {
 public:
  QString text;
  Times times;
  int anchor = 0;
  int position = 0;
  // The clipboard: the pane's own copy, raw, or another program's text; none at first.
  std::optional<QString> clipboard;
  bool clipboardOwn = false;
  std::vector<Step> undo;
  std::vector<Step> redo;
  bool typingEnded = false;

  [[nodiscard]] int Start() const { return std::min(anchor, position); }
  [[nodiscard]] int End() const { return std::max(anchor, position); }
  [[nodiscard]] bool HasSelection() const { return anchor != position; }

  void Select(int newAnchor, int newPosition) {
    if (newAnchor != anchor || newPosition != position) {
      typingEnded = true;
    }
    anchor = newAnchor;
    position = newPosition;
  }

  // A key that types `unit`.
  void Type(const QString& unit) {
    const bool lineBreak = unit == QString(kBreak);
    if (HasSelection()) {
      NewStep(Replace(Start(), End() - Start(), unit), Step::Typing::kNo);
      return;
    }
    const Change change = Replace(position, 0, unit);
    if (!lineBreak && Joins(Step::Typing::kInsert)) {
      Change& last = undo.back().changes.back();
      if (last.position + last.added.size() == change.position) {
        last.added += change.added;
        redo.clear();
        return;
      }
    }
    NewStep(change, lineBreak ? Step::Typing::kNo : Step::Typing::kInsert);
  }

  void Backspace() {
    if (HasSelection()) {
      NewStep(Replace(Start(), End() - Start(), {}), Step::Typing::kNo);
      return;
    }
    if (position == 0) {
      return;
    }
    const int units = UnitsBefore();
    const Change change = Replace(position - units, units, {});
    if (Joins(Step::Typing::kDelete) &&
        change.position + change.removed.size() == undo.back().changes.back().position) {
      Change& last = undo.back().changes.back();
      last.removed.prepend(change.removed);
      last.removedTimes.insert(last.removedTimes.begin(), change.removedTimes.begin(),
                               change.removedTimes.end());
      last.position = change.position;
      redo.clear();
      return;
    }
    NewStep(change, Step::Typing::kDelete);
  }

  void Delete() {
    if (HasSelection()) {
      NewStep(Replace(Start(), End() - Start(), {}), Step::Typing::kNo);
      return;
    }
    if (position == text.size()) {
      return;
    }
    const Change change = Replace(position, UnitsAfter(), {});
    if (Joins(Step::Typing::kDelete) && change.position == undo.back().changes.back().position) {
      Change& last = undo.back().changes.back();
      last.removed += change.removed;
      last.removedTimes.insert(last.removedTimes.end(), change.removedTimes.begin(),
                               change.removedTimes.end());
      redo.clear();
      return;
    }
    NewStep(change, Step::Typing::kDelete);
  }

  // Shift+Left: the selection's moving end one character back.
  void SelectBack() {
    if (position > 0) {
      Select(anchor, position - UnitsBefore());
    }
  }

  // Left or Right: one character back or on, or, where there is a selection, to its start or end.
  void Move(bool back) {
    if (HasSelection()) {
      const int to = back ? Start() : End();
      Select(to, to);
    } else if (back && position > 0) {
      Select(position - UnitsBefore(), position - UnitsBefore());
    } else if (!back && position < text.size()) {
      Select(position + UnitsAfter(), position + UnitsAfter());
    }
  }

  void Copy() {
    if (HasSelection()) {
      clipboard = text.mid(Start(), End() - Start());
      clipboardOwn = true;
    }
  }

  void Cut() {
    if (HasSelection()) {
      Copy();
      NewStep(Replace(Start(), End() - Start(), {}), Step::Typing::kNo);
    }
  }

  void Paste() {
    if (!clipboard.has_value()) {
      return;
    }
    QString pasted = *clipboard;
    if (!clipboardOwn) {
      pasted.replace(QStringLiteral("\r\n"), QString(kBreak));
      pasted.replace(u'\r', kBreak);
      pasted.replace(u'\n', kBreak);
    }
    if (pasted.isEmpty() && !HasSelection()) {
      return;
    }
    NewStep(Replace(Start(), End() - Start(), pasted), Step::Typing::kNo);
  }

  void Undo() {
    if (undo.empty()) {
      return;
    }
    Step step = std::move(undo.back());
    undo.pop_back();
    int cursor = 0;
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
      text.replace(change->position, change->added.size(), change->removed);
      SetTimes(change->position, change->added.size(), change->removedTimes);
      cursor = change->position + static_cast<int>(change->removed.size());
    }
    anchor = position = cursor;
    step.typing = Step::Typing::kNo;
    redo.push_back(std::move(step));
    typingEnded = true;
  }

  void Redo() {
    if (redo.empty()) {
      return;
    }
    Step step = std::move(redo.back());
    redo.pop_back();
    int cursor = 0;
    for (const Change& change : step.changes) {
      text.replace(change.position, change.removed.size(), change.added);
      SetTimes(change.position, change.removed.size(),
               Times(static_cast<std::size_t>(change.added.size()), 0));
      cursor = change.position + static_cast<int>(change.added.size());
    }
    anchor = position = cursor;
    undo.push_back(std::move(step));
    typingEnded = true;
  }

  // A line of the program's: at the end, on a line of its own, the cursor left where it was.
  void Append(const QString& line, qint64 when) {
    if (!text.isEmpty() || !undo.empty() || !redo.empty()) {
      text += kBreak;
      times.push_back(0);
    }
    text += line;
    times.push_back(when);
    times.resize(static_cast<std::size_t>(text.size()), 0);
    typingEnded = true;
  }

  // The time each line shows: the first it holds.
  [[nodiscard]] std::vector<qint64> LineTimes() const {
    std::vector<qint64> lines(1, 0);
    for (qsizetype at = 0; at < text.size(); ++at) {
      if (text[at] == kBreak) {
        lines.push_back(0);
      } else if (lines.back() == 0) {
        lines.back() = times[static_cast<std::size_t>(at)];
      }
    }
    return lines;
  }

 private:
  // The units of the character before the cursor: two for a surrogate pair.
  [[nodiscard]] int UnitsBefore() const {
    return position >= 2 && text[position - 1].isLowSurrogate() &&
                   text[position - 2].isHighSurrogate()
               ? 2
               : 1;
  }

  [[nodiscard]] int UnitsAfter() const {
    return text[position].isHighSurrogate() && position + 1 < text.size() &&
                   text[position + 1].isLowSurrogate()
               ? 2
               : 1;
  }

  [[nodiscard]] bool Joins(Step::Typing typing) const {
    return !typingEnded && !undo.empty() && undo.back().typing == typing;
  }

  void SetTimes(qsizetype at, qsizetype count, const Times& with) {
    const auto from = times.begin() + at;
    times.insert(times.erase(from, from + count), with.begin(), with.end());
  }

  Change Replace(int at, int count, const QString& with) {
    const auto from = times.begin() + at;
    Change change{.position = at,
                  .removed = text.mid(at, count),
                  .added = with,
                  .removedTimes = Times(from, from + count)};
    text.replace(at, count, with);
    SetTimes(at, count, Times(static_cast<std::size_t>(with.size()), 0));
    anchor = position = at + static_cast<int>(with.size());
    return change;
  }

  // A change that gives back what it took, its times too, is no step, yet it ends the typing
  // before it. What it puts in carries no time, so it gives back only text that carried none.
  void NewStep(const Change& change, Step::Typing typing) {
    redo.clear();
    typingEnded = change.removed == change.added &&
                  std::all_of(change.removedTimes.begin(), change.removedTimes.end(),
                              [](qint64 when) { return when == 0; });
    if (!typingEnded) {
      undo.push_back({.changes = {change}, .typing = typing});
    }
  }
};

// Texts from one unit to well past a slice, made of what a cut in the wrong place garbles.
QString RandomText(std::mt19937& random) {
  static const QString parts[] = {QStringLiteral("a"),      QStringLiteral("Error 5 "),
                                  QStringLiteral("\r"),     QStringLiteral("\n"),
                                  QStringLiteral("\r\n"),   QStringLiteral("\u2028"),
                                  QStringLiteral("\u00a0"), QStringLiteral("\U0001F600")};
  const int sizes[] = {1,
                       3,
                       40,
                       LogPane::kSliceUnits - 1,
                       LogPane::kSliceUnits,
                       LogPane::kSliceUnits + 1,
                       3 * LogPane::kSliceUnits + 5};
  const int size = sizes[std::uniform_int_distribution<int>(0, 6)(random)];
  QString text;
  std::uniform_int_distribution<int> part(0, 7);
  while (text.size() < size) {
    text += parts[part(random)];
  }
  return text;
}

// One thing the user or the program does. Actions that need the pane at rest (a selection made
// directly, another program's text put on the clipboard) are done by keys, or not at all, while an
// edit goes in, so that a shorter sequence of the same actions stays meaningful.
struct Action {
  enum Kind {
    kType,
    kEnter,
    kBackspace,
    kDelete,
    kSelect,
    kSelectAll,
    kCut,
    kCopy,
    kPaste,
    kOffer,
    kUndo,
    kRedo,
    kLine,
    kResize,
    kTurns,
    kCopyBack,
    kMove
  } kind = kTurns;
  int a = 0;
  int b = 0;
  QString text;
};

std::vector<Action> Generate(unsigned seed, int steps) {
  std::mt19937 random(seed);
  const auto pick = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
  const Action::Kind kinds[] = {
      Action::kType,   Action::kType,      Action::kEnter, Action::kBackspace, Action::kDelete,
      Action::kSelect, Action::kSelectAll, Action::kCut,   Action::kCopy,      Action::kPaste,
      Action::kOffer,  Action::kUndo,      Action::kRedo,  Action::kLine,      Action::kLine,
      Action::kResize, Action::kTurns,     Action::kTurns, Action::kCopyBack,  Action::kCopyBack,
      Action::kMove,   Action::kMove};
  std::vector<Action> actions;
  for (int step = 0; step < steps; ++step) {
    Action action{.kind = kinds[pick(static_cast<int>(std::size(kinds)) - 1)],
                  .a = pick(1 << 20),
                  .b = pick(1 << 20),
                  .text = {}};
    if (action.kind == Action::kType) {
      action.text = QStringLiteral("ab c").mid(pick(3), 1 + pick(2));
    } else if (action.kind == Action::kOffer) {
      action.text = RandomText(random);
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

std::string Describe(const Action& action) {
  switch (action.kind) {
    case Action::kType:
      return "type(\"" + action.text.toStdString() + "\")";
    case Action::kEnter:
      return "enter";
    case Action::kBackspace:
      return "backspace";
    case Action::kDelete:
      return "delete";
    case Action::kSelect:
      return "select(" + std::to_string(action.a) + "," + std::to_string(action.b) + ")";
    case Action::kSelectAll:
      return "select-all";
    case Action::kCut:
      return "cut";
    case Action::kCopy:
      return "copy";
    case Action::kPaste:
      return "paste";
    case Action::kOffer:
      return "offer(" + std::to_string(action.text.size()) + " units)";
    case Action::kUndo:
      return "undo";
    case Action::kRedo:
      return "redo";
    case Action::kLine:
      return "line";
    case Action::kResize:
      return "resize";
    case Action::kTurns:
      return "turns(" + std::to_string(action.a % 4) + ")";
    case Action::kCopyBack:
      return "copy-back(" + std::to_string(1 + action.a % 3) + "), type(\"b\")";
    case Action::kMove:
      return action.a % 2 == 0 ? "left" : "right";
  }
  return {};
}

class LogPaneModelTest : public testing::Test {
 protected:
  // Plays `actions` on a fresh pane and model; the first difference between them, or nothing.
  std::optional<std::string> Play(const std::vector<Action>& actions) {
    pane = std::make_unique<LogPane>();
    pane->SetClock([this] { return now; });
    model = Model();
    QApplication::clipboard()->clear();
    pane->resize(400, 200);
    pane->show();
    pane->activateWindow();
    if (!QTest::qWaitForWindowActive(pane.get())) {
      return "the pane never became active";
    }
    int lines = 0;
    for (std::size_t step = 0; step < actions.size(); ++step) {
      Do(actions[step], lines);
      if (auto difference = Difference()) {
        return "after step " + std::to_string(step) + ": " + *difference;
      }
    }
    const QDeadlineTimer deadline(std::chrono::seconds{60});
    while (pane->EditsPending() && !deadline.hasExpired()) {
      QApplication::processEvents();
    }
    if (pane->EditsPending()) {
      return std::string("the pane never came to rest");
    }
    if (auto difference = Difference()) {
      return "at rest: " + *difference;
    }
    return std::nullopt;
  }

  // Plays the sequence of `seed`; where it fails, a failure with the shortest run found of it.
  bool Passes(unsigned seed, int steps) {
    const std::vector<Action> actions = Generate(seed, steps);
    const std::optional<std::string> failure = Play(actions);
    if (!failure.has_value()) {
      return true;
    }
    const std::vector<Action> shortest = Shrink(actions);
    std::string shrunk;
    for (const Action& action : shortest) {
      // Appended in two steps: GCC 12 at -O3 takes `" " + string` for an overlapping copy.
      shrunk += ' ';
      shrunk += Describe(action);
    }
    ADD_FAILURE() << "seed " << seed << ": " << *failure << "\nshrunk to:" << shrunk << "\n  "
                  << Play(shortest).value_or("(passes alone)");
    return false;
  }

  // The shortest run of `actions` found, by dropping pieces of it, that still fails.
  std::vector<Action> Shrink(std::vector<Action> actions) {
    for (std::size_t chunk = actions.size() / 2; chunk > 0; chunk /= 2) {
      for (std::size_t from = 0; from + chunk <= actions.size();) {
        std::vector<Action> shorter = actions;
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(from),
                      shorter.begin() + static_cast<std::ptrdiff_t>(from + chunk));
        if (Play(shorter).has_value()) {
          actions = std::move(shorter);
        } else {
          from += chunk;
        }
      }
    }
    return actions;
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(pane.get(), key, modifiers);
  }

  void Do(const Action& action, int& lines) {
    const bool idle = !pane->EditsPending();
    const auto size = static_cast<int>(model.text.size());
    switch (action.kind) {
      case Action::kType:
        for (const QChar unit : action.text) {
          QTest::keyClick(pane.get(), unit.toLatin1());
          model.Type(unit);
        }
        break;
      case Action::kEnter:
        Key(Qt::Key_Return);
        model.Type(QString(kBreak));
        break;
      case Action::kBackspace:
        Key(Qt::Key_Backspace);
        model.Backspace();
        break;
      case Action::kDelete:
        Key(Qt::Key_Delete);
        model.Delete();
        break;
      case Action::kSelect:
        if (idle) {
          // Never between the halves of a pair, where no user can put the cursor.
          const auto whole = [&](int at) {
            at %= size + 1;
            return at > 0 && at < size && model.text[at].isLowSurrogate() ? at - 1 : at;
          };
          const int from = whole(action.a);
          const int to = whole(action.b);
          QTextCursor cursor = pane->textCursor();
          cursor.setPosition(from);
          cursor.setPosition(to, QTextCursor::KeepAnchor);
          pane->setTextCursor(cursor);
          model.Select(from, to);
        } else if (action.a % 2 == 0) {
          Key(Qt::Key_Home, Qt::ControlModifier);
          model.Select(0, 0);
        } else {
          Key(Qt::Key_End, Qt::ControlModifier);
          model.Select(size, size);
        }
        break;
      case Action::kSelectAll:
        Key(Qt::Key_A, Qt::ControlModifier);
        model.Select(0, size);
        break;
      case Action::kCut:
        Key(Qt::Key_X, Qt::ControlModifier);
        model.Cut();
        break;
      case Action::kCopy:
        Key(Qt::Key_C, Qt::ControlModifier);
        model.Copy();
        break;
      case Action::kOffer:
        // A copy that waits would come after the text: another program's text only at rest.
        if (!idle) {
          break;
        }
        model.clipboard = action.text;
        model.clipboardOwn = false;
        {
          auto* data = new QMimeData;
          data->setText(action.text);
          QApplication::clipboard()->setMimeData(data);
        }
        [[fallthrough]];
      case Action::kPaste:
        Key(Qt::Key_V, Qt::ControlModifier);
        model.Paste();
        break;
      case Action::kUndo:
        Key(Qt::Key_Z, Qt::ControlModifier);
        model.Undo();
        break;
      case Action::kRedo:
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        model.Redo();
        break;
      case Action::kLine: {
        const QString line = QStringLiteral("Error %1 from Tervox_QueueMulti.").arg(++lines);
        // Each line a second after the last; the pane reads the time when the line is given.
        now = now.addSecs(1);
        pane->AppendLine(line);
        model.Append(line, now.toMSecsSinceEpoch());
        break;
      }
      case Action::kResize:
        pane->resize(100 + action.a % 500, 50 + action.b % 400);
        break;
      case Action::kTurns:
        for (int turn = 0; turn < action.a % 4; ++turn) {
          QApplication::processEvents();
        }
        break;
      case Action::kCopyBack:
        // What was just typed selected, copied and pasted back over itself, and typing on.
        for (int key = 0; key <= action.a % 3; ++key) {
          Key(Qt::Key_Left, Qt::ShiftModifier);
          model.SelectBack();
        }
        Key(Qt::Key_C, Qt::ControlModifier);
        model.Copy();
        Key(Qt::Key_V, Qt::ControlModifier);
        model.Paste();
        QTest::keyClick(pane.get(), 'b');
        model.Type(QStringLiteral("b"));
        break;
      case Action::kMove:
        Key(action.a % 2 == 0 ? Qt::Key_Left : Qt::Key_Right);
        model.Move(action.a % 2 == 0);
        break;
    }
  }

  // Where the pane and the model differ while no edit is going in.
  std::optional<std::string> Difference() {
    if (pane->EditsPending()) {
      return std::nullopt;
    }
    const QString text = pane->document()->toRawText();
    if (text != model.text) {
      qsizetype at = 0;
      while (at < text.size() && at < model.text.size() && text[at] == model.text[at]) {
        ++at;
      }
      const auto show = [at](const QString& of) {
        return QString(of.mid(std::max<qsizetype>(0, at - 20), 40))
            .replace(kBreak, u'|')
            .toStdString();
      };
      return "the text differs at " + std::to_string(at) + " of " + std::to_string(text.size()) +
             " (model " + std::to_string(model.text.size()) + "): pane \"" + show(text) +
             "\", model \"" + show(model.text) + "\"";
    }
    const QTextCursor cursor = pane->textCursor();
    if (cursor.position() != model.position || cursor.anchor() != model.anchor) {
      return "the cursor is " + std::to_string(cursor.anchor()) + ".." +
             std::to_string(cursor.position()) + ", model " + std::to_string(model.anchor) + ".." +
             std::to_string(model.position);
    }
    const std::vector<qint64> times = model.LineTimes();
    for (std::size_t line = 0; line < times.size(); ++line) {
      const qint64 shown = pane->LineTime(static_cast<int>(line)).value_or(0);
      if (shown != times[line]) {
        return "line " + std::to_string(line) + " shows the time " + std::to_string(shown) +
               ", model " + std::to_string(times[line]);
      }
    }
    if (pane->CanUndo() != !model.undo.empty() || pane->CanRedo() != !model.redo.empty()) {
      return "undo and redo are " + std::to_string(pane->CanUndo()) +
             std::to_string(pane->CanRedo()) + ", model " + std::to_string(!model.undo.empty()) +
             std::to_string(!model.redo.empty());
    }
    return std::nullopt;
  }

  std::unique_ptr<LogPane> pane;
  Model model;
  QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
};

std::pair<unsigned, unsigned> Seeds() {
  unsigned first = 1;
  unsigned count = 12;
  if (const char* seeds = std::getenv("LOG_PANE_MODEL_SEEDS")) {
    const std::string text(seeds);
    const auto colon = text.find(':');
    first = static_cast<unsigned>(std::stoul(text.substr(0, colon)));
    count =
        colon == std::string::npos ? 1 : static_cast<unsigned>(std::stoul(text.substr(colon + 1)));
  }
  return {first, count};
}

int Steps() {
  const char* steps = std::getenv("LOG_PANE_MODEL_STEPS");
  return steps != nullptr ? std::atoi(steps) : 150;
}

TEST_F(LogPaneModelTest, RandomSequencesKeepThePaneEqualToTheModel) {
  const auto [first, count] = Seeds();
  for (unsigned seed = first; seed < first + count; ++seed) {
    if (!Passes(seed, Steps())) {
      return;
    }
  }
}

// Seeds of 150 steps that found a fault of the pane's once, beyond those the suite runs above:
// 81, 119, 254 and 275 a program line's own copy pasted over its first character, which took the
// time and was no step; 30, 32 and 358 a run of typing that Left or Right did not end.
TEST_F(LogPaneModelTest, SeedsThatFoundAFaultKeepThePaneEqualToTheModel) {
  for (const unsigned seed : {81U, 119U, 254U, 275U, 30U, 32U, 358U}) {
    if (!Passes(seed, 150)) {
      return;
    }
  }
}

// Seed 1270 shrunk, before Left and Right were among the actions: the pane, resized to 430 x 59
// with the times' gutter shown, laid its viewport out again from its own resize for ever, as the
// scroll bars came and went.
TEST_F(LogPaneModelTest, ASizeWhereTheScrollBarsComeAndGoSettles) {
  const std::vector<Action> actions = {
      {.kind = Action::kType, .a = 636579, .b = 983658, .text = QStringLiteral("b ")},
      {.kind = Action::kType, .a = 775911, .b = 365085, .text = QStringLiteral("c")},
      {.kind = Action::kCopyBack, .a = 851564, .b = 700402, .text = {}},
      {.kind = Action::kPaste, .a = 537476, .b = 361066, .text = {}},
      {.kind = Action::kLine, .a = 559939, .b = 524616, .text = {}},
      {.kind = Action::kPaste, .a = 105335, .b = 1003643, .text = {}},
      {.kind = Action::kDelete, .a = 423771, .b = 961376, .text = {}},
      {.kind = Action::kEnter, .a = 762813, .b = 188990, .text = {}},
      {.kind = Action::kUndo, .a = 404066, .b = 811333, .text = {}},
      {.kind = Action::kType, .a = 699174, .b = 144165, .text = QStringLiteral("ab ")},
      {.kind = Action::kType, .a = 43664, .b = 98108, .text = QStringLiteral(" c")},
      {.kind = Action::kPaste, .a = 420679, .b = 552210, .text = {}},
      {.kind = Action::kCopyBack, .a = 638529, .b = 346101, .text = {}},
      {.kind = Action::kLine, .a = 113078, .b = 49568, .text = {}},
      {.kind = Action::kEnter, .a = 274182, .b = 115285, .text = {}},
      {.kind = Action::kResize, .a = 691830, .b = 746809, .text = {}},
  };
  EXPECT_EQ(Play(actions), std::nullopt);
}

}  // namespace
