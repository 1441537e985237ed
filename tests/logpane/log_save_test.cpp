// Saving the log: the file's bytes, the name suggested, Ctrl+S and the pane's menu, and each way
// a save can fail, which leaves the file that was there and the log as they were.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "form_test.h"
#include "log_file.h"
#include "log_pane.h"

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace {

using logpane::LineStamp;
using logpane::LogFileText;
using logpane::LogFileTime;
using logpane::LogPane;
using logpane::PieceText;

// The end of a line in a text file, as each system spells it.
#ifdef Q_OS_WIN
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

TEST(LogFileTimeTest, IsIso8601LocalTimeWithMillisecondsAndTheOffset) {
  const qint64 when =
      QDateTime(QDate(2026, 12, 17), QTime(13, 3, 22, 481), Qt::UTC).toMSecsSinceEpoch();
  EXPECT_EQ(LogFileTime(when, 3600), QStringLiteral("2026-12-17T14:03:22.481+01:00"));
  EXPECT_EQ(LogFileTime(when, 0), QStringLiteral("2026-12-17T13:03:22.481+00:00"));
  EXPECT_EQ(LogFileTime(when, -(4 * 3600 + 30 * 60)),
            QStringLiteral("2026-12-17T08:33:22.481-04:30"));
  // Local midnight passed by the offset: the date is the local one.
  EXPECT_EQ(LogFileTime(when, 11 * 3600), QStringLiteral("2026-12-18T00:03:22.481+11:00"));
}

TEST(LogFileTextTest, SlicesOfAnySizeGiveTheSameBytes) {
  // Lines that cross slices, a pair of surrogates, an empty line, a line whose time a join
  // brought onto the line above (not shown), and a last line with no break after it.
  const QString raw =
      QStringLiteral("first\u2029typed \U0001F600 line\u2029\u2029joinedsecond\u2029last");
  PieceText text(4);
  text.Append(
      {reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size())});
  const std::vector<LineStamp> times = {{.position = 0, .when = 0},
                                        {.position = 21, .when = 1000},
                                        {.position = 27, .when = 2000},
                                        {.position = 34, .when = 3000}};
  const auto offset = [](qint64) { return 0; };
  const QByteArray whole =
      "1970-01-01T00:00:00.000+00:00  first\r\ntyped \xF0\x9F\x98\x80 line\r\n\r\n"
      "1970-01-01T00:00:01.000+00:00  joinedsecond\r\n"
      "1970-01-01T00:00:03.000+00:00  last\r\n";
  for (const qsizetype units : {1, 2, 3, 7, 100}) {
    SCOPED_TRACE(units);
    LogFileText file(text, times, QStringLiteral("\r\n"), offset);
    QByteArray bytes;
    while (!file.Done()) {
      bytes += file.Next(units);
    }
    EXPECT_EQ(bytes, whole);
  }
}

#ifdef Q_OS_LINUX
// A small file system of its own, mounted for a test where the test may mount one (as root).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const QString& folder) : folder_(folder.toStdString()) {
    mounted_ = mount("brellix-test", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (mounted_) {
      umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] bool MakeReadOnly() const {
    return mount("brellix-test", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};
#endif

class LogSaveTest : public test_support::FormTest {
 protected:
  LogPane& Log() { return Find<LogPane>("LogMemo"); }

  // Saves by Ctrl+S to `file` and waits until the save has ended.
  void SaveTo(const QString& file) {
    chosenFile = file;
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    const QDeadlineTimer deadline(std::chrono::seconds{30});
    while ((Log().Saving() || Log().EditsPending()) && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_FALSE(Log().Saving());
  }

  static QByteArray Read(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
  }

  static void Write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
  }

  // A log of `lines` lines (some 200 KB unless told), the file there before with other bytes,
  // then a save to it that must fail for `reason` (as Linux words it): the file stays as it was,
  // nothing else is left in its folder, the box names the file and the reason, and the log is as
  // it was.
  void ExpectFailure(const QString& file, const QString& reason, bool fileThere = true,
                     int lines = 5000) {
    for (int line = 0; line < lines; ++line) {
      Log().AppendLine(QStringLiteral("Error %1 from Tervox_QueueMulti.").arg(line));
    }
    const QString text = Log().toPlainText();
    const bool canUndo = Log().CanUndo();
    const QStringList before = QDir(QFileInfo(file).path()).entryList(QDir::Files);
    SaveTo(file);
    if (fileThere) {
      EXPECT_EQ(Read(file), QByteArray("the file that was there\n"));
    }
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), before);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors[0].text.contains(QDir::toNativeSeparators(file)))
        << errors[0].text.toStdString();
#ifdef Q_OS_LINUX
    EXPECT_TRUE(errors[0].text.contains(reason, Qt::CaseInsensitive))
        << errors[0].text.toStdString();
#else
    // Elsewhere the system words it otherwise: a reason follows the file's name.
    static_cast<void>(reason);
    EXPECT_GT(errors[0].text.size() - errors[0].text.indexOf(QDir::toNativeSeparators(file)),
              QDir::toNativeSeparators(file).size() + 3)
        << errors[0].text.toStdString();
#endif
    EXPECT_EQ(Log().toPlainText(), text);
    EXPECT_EQ(Log().CanUndo(), canUndo);
  }

  QTemporaryDir folder;
};

TEST_F(LogSaveTest, TheFileHoldsEachLineWithTheProgramsTimesInFront) {
  QDateTime now(QDate(2026, 12, 17), QTime(14, 3, 22, 481));
  Log().SetClock([&now] { return now; });
  Log().AppendLine(QStringLiteral("Error 5 from Tervox_QueueMulti."));
  QTest::keyClick(&Log(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&Log(), Qt::Key_Return);
  QTest::keyClicks(&Log(), QStringLiteral("typed by me"));
  now = now.addMSecs(1'019);
  Log().AppendLine(QStringLiteral("Größe überschritten – 測試 \U0001F600"));
  now = now.addDays(1);
  Log().AppendLine(QStringLiteral("Error 7 from Tervox_Stop."));
  // An edit inside the program's line, and a line of the program's whose first character went.
  QTextCursor cursor = Log().textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 7);
  Log().setTextCursor(cursor);
  QTest::keyClicks(&Log(), QStringLiteral(" (seen)"));
  Log().AppendLine(QStringLiteral("Error 9 from Tervox_Stop."));
  cursor.movePosition(QTextCursor::End);
  cursor.movePosition(QTextCursor::StartOfBlock);
  Log().setTextCursor(cursor);
  QTest::keyClick(&Log(), Qt::Key_Delete);
  const QString file = folder.filePath(QStringLiteral("log.log"));
  SaveTo(file);
  const auto time = [](const QDateTime& at) {
    return LogFileTime(at.toMSecsSinceEpoch(), at.offsetFromUtc()).toUtf8() + "  ";
  };
  const QDateTime first(QDate(2026, 12, 17), QTime(14, 3, 22, 481));
  const QByteArray end = kLineEnd;
  EXPECT_EQ(Read(file), time(first) + "Error 5 from Tervox_QueueMulti." + end + "typed by me" +
                            end + time(first.addMSecs(1'019)) +
                            "Gr\xC3\xB6\xC3\x9F"
                            "e \xC3\xBC"
                            "berschritten \xE2\x80\x93 \xE6\xB8\xAC\xE8\xA9\xA6 \xF0\x9F\x98\x80" +
                            end + time(first.addMSecs(1'019).addDays(1)) +
                            "Error 7 (seen) from Tervox_Stop." + end + "rror 9 from Tervox_Stop." +
                            end);
  EXPECT_TRUE(errors.empty());
}

// The local zone for a test: TZ set to `rule`, and put back as it was after.
class LocalZone {
 public:
  explicit LocalZone(const char* rule) {
    if (qEnvironmentVariableIsSet("TZ")) {
      old_ = qgetenv("TZ");
    }
    qputenv("TZ", rule);
    Apply();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;
  ~LocalZone() {
    if (old_) {
      qputenv("TZ", *old_);
    } else {
      qunsetenv("TZ");
    }
    Apply();
  }

 private:
  static void Apply() {
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
  }

  std::optional<QByteArray> old_;
};

// Each line carries the offset from UTC of its own time, not of the save's: where the zone keeps
// summer time, a line of January and one of July are an hour apart.
TEST_F(LogSaveTest, EachLineCarriesTheOffsetFromUtcOfItsOwnTime) {
  // Central European time as Europe/Berlin keeps it, spelt out so that no zone database is needed.
  const LocalZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  const QDateTime january(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC);
  const QDateTime july(QDate(2026, 7, 15), QTime(8, 0), Qt::UTC);
  if (january.toLocalTime().offsetFromUtc() != 3600 || july.toLocalTime().offsetFromUtc() != 7200) {
#ifdef Q_OS_LINUX
    FAIL() << "TZ is not in effect";
#else
    GTEST_SKIP() << "this system's C library takes no summer time rule from TZ";
#endif
  }
  QDateTime now = january.toLocalTime();
  Log().SetClock([&now] { return now; });
  Log().AppendLine(QStringLiteral("in January"));
  now = july.toLocalTime();
  Log().AppendLine(QStringLiteral("in July"));
  const QString file = folder.filePath(QStringLiteral("log.log"));
  SaveTo(file);
  EXPECT_EQ(Read(file).toStdString(), std::string("2026-01-15T09:00:00.000+01:00  in January") +
                                          kLineEnd + "2026-07-15T10:00:00.000+02:00  in July" +
                                          kLineEnd);
}

TEST_F(LogSaveTest, TheDialogSuggestsADatedNameAloneAndTheMenuSavesToo) {
  const QDateTime before = QDateTime::currentDateTime();
  SaveTo({});
  ASSERT_EQ(suggestedFiles.size(), 1U);
  // No folder: the dialog chooses where it starts.
  const QRegularExpression name(QStringLiteral("^brellix-test-(\\d{8}-\\d{6})\\.log$"));
  const QRegularExpressionMatch match = name.match(suggestedFiles[0]);
  ASSERT_TRUE(match.hasMatch()) << suggestedFiles[0].toStdString();
  const QDateTime named =
      QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
  EXPECT_GE(named.secsTo(QDateTime::currentDateTime()), 0);
  EXPECT_LE(before.secsTo(named), 1);

  Log().AppendLine(QStringLiteral("from the menu"));
  chosenFile = folder.filePath(QStringLiteral("menu.log"));
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                          Log().viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(Log().viewport(), &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  auto* save = menu->findChild<QAction*>(QStringLiteral("log-save-as"));
  ASSERT_NE(save, nullptr);
  save->trigger();
  menu->close();
  const QDeadlineTimer deadline(std::chrono::seconds{30});
  while (Log().Saving() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_TRUE(Read(chosenFile).endsWith(QByteArray("  from the menu") + kLineEnd));
}

TEST_F(LogSaveTest, ASaveOverAFileReplacesItWhole) {
  const QString file = folder.filePath(QStringLiteral("log.log"));
  Write(file, QByteArray(100'000, 'x'));
  Log().AppendLine(QStringLiteral("short"));
  SaveTo(file);
  EXPECT_TRUE(Read(file).endsWith(QByteArray("  short") + kLineEnd));
  EXPECT_LT(Read(file).size(), 100);
  EXPECT_TRUE(errors.empty());
}

// Under wine too, where the path goes through Windows' wide-character calls.
TEST_F(LogSaveTest, APathWithSpacesAndLettersBeyondAsciiIsSavedTo) {
  const QString inner = folder.filePath(QStringLiteral("Prüfstand Nacht ü"));
  ASSERT_TRUE(QDir().mkpath(inner));
  const QString file = QDir(inner).filePath(QStringLiteral("Log Größe 測試.log"));
  Log().AppendLine(QStringLiteral("Error 5 from Tervox_QueueMulti."));
  SaveTo(file);
  EXPECT_TRUE(Read(file).endsWith(QByteArray("  Error 5 from Tervox_QueueMulti.") + kLineEnd));
  EXPECT_EQ(QDir(inner).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
  EXPECT_TRUE(errors.empty());
}

TEST_F(LogSaveTest, AMissingFolderFails) {
  ExpectFailure(folder.filePath(QStringLiteral("missing/log.log")),
                QStringLiteral("No such file or directory"), false);
}

TEST_F(LogSaveTest, ANameTheFileSystemRefusesFails) {
  const QString file = folder.filePath(QString(300, u'n') + QStringLiteral(".log"));
  ExpectFailure(file, QStringLiteral("File name too long"), false);
}

#ifdef Q_OS_LINUX
TEST_F(LogSaveTest, AReadOnlyFolderFails) {
  const QString file = folder.filePath(QStringLiteral("log.log"));
  SmallFileSystem small(folder.path());
  Write(file, "the file that was there\n");
  if (small.Mounted()) {
    ASSERT_TRUE(small.MakeReadOnly());
    ExpectFailure(file, QStringLiteral("Read-only file system"));
  } else {
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    ExpectFailure(file, QStringLiteral("Permission denied"));
  }
}

// A log larger than the file's buffer meets the full disk as it is written; a small one only where
// the buffer goes to the disk, which the commit does not check.
TEST_F(LogSaveTest, AFullFileSystemFails) {
  struct Row {
    const char* name;
    int lines;
    bool fullBefore;
  };
  for (const Row& row :
       {Row{"a large log", 5000, false}, Row{"a small log on a disk already full", 10, true}}) {
    SCOPED_TRACE(row.name);
    const QTemporaryDir mountPoint;
    const QString file = QDir(mountPoint.path()).filePath(QStringLiteral("log.log"));
    SmallFileSystem small(mountPoint.path());
    if (!small.Mounted()) {
      GTEST_SKIP() << "mounting a small file system needs root";
    }
    Write(file, "the file that was there\n");
    if (row.fullBefore) {
      QFile filler(QDir(mountPoint.path()).filePath(QStringLiteral("filler")));
      ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
      const QByteArray block(4096, 'f');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
    }
    ShowNewForm();
    errors.clear();
    ExpectFailure(file, QStringLiteral("No space left on device"), true, row.lines);
  }
}
#endif

}  // namespace
