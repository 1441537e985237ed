// brellix-scope --snapshot, run as a user runs it, with no display in its environment: the
// picture of a known pulse train has the eight pulse heights at their rows with the baseline
// between them, and bad input gives a picture or a clear refusal, never a crash or a hang.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "pulse_trace.h"

namespace {

using test_support::FirstPointUs;
using test_support::kTracePeriodUs;
using test_support::PulseTrainTrace;

const QColor kChannel0(255, 214, 0);  // as the scope draws channel 0
constexpr int kBaseline = 32768;
constexpr int kFullScale = 65535;
const std::vector<int> kHeights{49151, 51551, 57343, 63136, 65535, 63136, 57343, 51551};

struct Outcome {
  int exitCode = -1;
  QString errors;
};

Outcome Snapshot(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(SCOPE_PROGRAM), arguments);
  if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    return {};
  }
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Per column, the rows of channel 0's colour in the top band: the first and the last.
struct ColumnRows {
  int top = -1;
  int bottom = -1;
};

std::vector<ColumnRows> Channel0Rows(const QImage& image) {
  std::vector<ColumnRows> columns(static_cast<std::size_t>(image.width()));
  for (int y = 0; y < image.height() / 3; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == kChannel0) {
        ColumnRows& rows = columns[static_cast<std::size_t>(x)];
        rows.top = rows.top < 0 ? y : rows.top;
        rows.bottom = y;
      }
    }
  }
  return columns;
}

TEST(ScopeSnapshot, ShowsTheEightPulseHeightsAtTheirRowsWithTheBaselineBetween) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString trace = folder.filePath(QStringLiteral("board.trace"));
  const QString picture = folder.filePath(QStringLiteral("scope.png"));
  WriteFile(trace, QByteArray::fromStdString("500,direct,0,0,0\n" + PulseTrainTrace(64)));

  // One cycle of heights: the sixteen slots from the first pulse on.
  const double fromS = static_cast<double>(FirstPointUs(1000)) / 1e6;
  const double spanS = 16 * static_cast<double>(kTracePeriodUs) / 1e6;
  const Outcome run = Snapshot({QStringLiteral("--snapshot"), picture, QStringLiteral("--from"),
                                QString::number(fromS, 'f', 6), QStringLiteral("--span"),
                                QString::number(spanS, 'f', 6), trace});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const QImage image(picture);
  ASSERT_FALSE(image.isNull());

  // Flat columns (one row of the colour) hold a level; the most common row is the baseline.
  const std::vector<ColumnRows> columns = Channel0Rows(image);
  std::map<int, int> flatRows;
  for (const ColumnRows& rows : columns) {
    if (rows.top >= 0 && rows.top == rows.bottom) {
      ++flatRows[rows.top];
    }
  }
  ASSERT_FALSE(flatRows.empty());
  int baselineRow = flatRows.begin()->first;
  for (const auto& [row, count] : flatRows) {
    baselineRow = count > flatRows[baselineRow] ? row : baselineRow;
  }

  // Runs of flat columns above the baseline are the pulses, in order.
  struct Pulse {
    int row;
    int width;
  };
  std::vector<Pulse> pulses;
  std::vector<int> gaps;  // widths of the flat stretches at the baseline between them
  int baselineRun = 0;
  bool inPulse = false;
  for (const ColumnRows& rows : columns) {
    if (rows.top < 0 || rows.top != rows.bottom) {
      inPulse = false;  // a riser, or nothing drawn
      continue;
    }
    if (rows.top == baselineRow) {
      ++baselineRun;
      inPulse = false;
      continue;
    }
    if (!inPulse) {
      if (!pulses.empty()) {
        gaps.push_back(baselineRun);
      }
      pulses.push_back({rows.top, 0});
      baselineRun = 0;
      inPulse = true;
    }
    ASSERT_EQ(rows.top, pulses.back().row) << "a pulse that is not flat";
    ++pulses.back().width;
  }
  ASSERT_EQ(pulses.size(), kHeights.size());
  ASSERT_EQ(gaps.size(), kHeights.size() - 1);

  const int fullScaleRow = pulses[4].row;
  const double rowsPerCode =
      static_cast<double>(baselineRow - fullScaleRow) / (kFullScale - kBaseline);
  const int slotColumns = pulses[4].width;
  ASSERT_GT(slotColumns, 20);
  for (std::size_t i = 0; i < pulses.size(); ++i) {
    SCOPED_TRACE(i);
    const double expected = baselineRow - (kHeights[i] - kBaseline) * rowsPerCode;
    EXPECT_NEAR(pulses[i].row, expected, 1.0);
    EXPECT_NEAR(pulses[i].width, slotColumns, 2);
    if (i < gaps.size()) {
      EXPECT_NEAR(gaps[i], slotColumns, 2);  // one baseline slot between pulses
    }
  }
}

struct BadInput {
  const char* name;
  QByteArray bytes;
  int exitCode;
  const char* said;  // on standard error
};

TEST(ScopeSnapshot, AnswersBadInputWithAPictureOrARefusal) {
  QByteArray binary;
  for (int i = 0; i < 1 << 16; ++i) {
    binary.append(static_cast<char>((i * 7919) % 256));
  }
  const std::vector<BadInput> cases{
      {"empty file", QByteArray(), 0, "holds no output"},
      {"binary file", binary, 0, "were not trace lines"},
      {"some bad lines", QByteArray::fromStdString(PulseTrainTrace(20) + "oops\n\n1,2,3\n"), 0,
       "3 of 28 lines were not trace lines (first: line 26)"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    const QString trace = folder.filePath(QString::fromLatin1(c.name));
    const QString picture = trace + QStringLiteral(".png");
    WriteFile(trace, c.bytes);
    const Outcome run = Snapshot({QStringLiteral("--snapshot"), picture, trace});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.said))) << run.errors.toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
  }

  const Outcome missing =
      Snapshot({QStringLiteral("--snapshot"), folder.filePath(QStringLiteral("x.png")),
                folder.filePath(QStringLiteral("no such trace"))});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.errors.contains(QStringLiteral("cannot read the trace")));
  const Outcome badSpan =
      Snapshot({QStringLiteral("--snapshot"), folder.filePath(QStringLiteral("x.png")),
                QStringLiteral("--span"), QStringLiteral("-1"), folder.path()});
  EXPECT_EQ(badSpan.exitCode, 2);
}

}  // namespace

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
