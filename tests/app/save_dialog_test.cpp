// The save dialog: where it starts, what its name field holds, and that it is Qt's own, made
// before it is first needed.
#include "save_dialog.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <ostream>

#include "temporary_folder.h"

// Paths read in a failure's message.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace gui_test {
namespace {

QString Path(const std::filesystem::path& path) {
  return QDir::cleanPath(QString::fromStdString(path.generic_string()));
}

QString Clean(const QString& path) {
  return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// What the dialog showed when it opened.
struct Opened {
  QString folder;
  QString name;
};

// Runs AskSaveFileName; when the dialog is up, notes where it is, then `answer` closes it.
std::pair<Opened, QString> Ask(QWidget& window, const QString& suggested,
                               const std::function<void(QFileDialog&)>& answer) {
  Opened opened;
  QTimer::singleShot(0, &window, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    opened.folder = Clean(dialog->directory().absolutePath());
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      opened.name = edit->text();
    }
    answer(*dialog);
  });
  const QString chosen = AskSaveFileName(&window, suggested);
  return {opened, chosen};
}

void Cancel(QFileDialog& dialog) {
  dialog.reject();
}

std::function<void(QFileDialog&)> SaveAs(const QString& name) {
  return [name](QFileDialog& dialog) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    static_cast<QDialog&>(dialog).accept();  // as the Save button does
  };
}

// A home folder of the test's own, with or without Documents, and a working folder elsewhere.
class SaveDialogTest : public testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // On Linux the folders follow HOME and the XDG settings; on Windows they are the profile's,
    // which a test cannot move.
    oldHome_ = qgetenv("HOME");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", Path(home_.Path()).toUtf8());
    qputenv("XDG_CONFIG_HOME", Path(home_.Path() / "config").toUtf8());
#endif
    oldWorking_ = QDir::currentPath();
    QDir::setCurrent(Path(working_.Path()));
  }
  void TearDown() override {
    QDir::setCurrent(oldWorking_);
#ifndef _WIN32
    qputenv("HOME", oldHome_);
    if (oldConfig_.isNull()) {
      qunsetenv("XDG_CONFIG_HOME");
    } else {
      qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
#endif
  }

  static QString Documents() {
    return Clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  }
  QString Home() const {
    return Path(home_.Path());
  }
  QString Working() const {
    return Path(working_.Path());
  }

  test_support::TemporaryFolder home_{"brellix-home"};
  test_support::TemporaryFolder working_{"brellix-working"};
  QWidget window_;

 private:
  QByteArray oldHome_;
  QByteArray oldConfig_;
  QString oldWorking_;
};

TEST_F(SaveDialogTest, StartsInTheDocumentsFolderOrHomeNeverTheWorkingFolder) {
  const test_support::TemporaryFolder other{"brellix-saved"};
  const QString gone = Path(other.Path() / "gone");
  struct Row {
    const char* name;
    bool documents;  // whether the documents folder exists
    QString last;    // the folder of the last save
    bool startsInDocuments;
  };
  const Row rows[] = {
#ifndef _WIN32
      {"no documents folder: home", false, {}, false},
      {"no documents folder, the last folder gone: home", false, gone, false},
#endif
      {"a documents folder", true, {}, true},
      {"the last folder gone: documents", true, gone, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.documents) {
      ASSERT_TRUE(QDir().mkpath(Documents()));
    } else {
      ASSERT_TRUE(QDir(Documents()).removeRecursively());
    }
    const QString start = Clean(SaveStartFolder(row.last));
    EXPECT_EQ(start, row.startsInDocuments ? Documents() : Home());
    EXPECT_NE(start, Working());
  }
  EXPECT_EQ(Clean(SaveStartFolder(Path(other.Path()))), Path(other.Path()));
}

TEST_F(SaveDialogTest, OpensWithTheNameAloneAndNextTimeWhereTheLastSaveWent) {
  ASSERT_TRUE(QDir().mkpath(Documents()));
  const QString name = QStringLiteral("brellix-test-20261218-103845.log");
  PrepareSaveDialog(&window_);
  auto* dialog = window_.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  // Qt's own, whose folders are read on a thread of its own, on every system.
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));

  auto [first, cancelled] = Ask(window_, name, Cancel);
  EXPECT_EQ(first.folder, Documents());
  EXPECT_EQ(first.name, name);
  EXPECT_EQ(cancelled, "");

  const test_support::TemporaryFolder elsewhere{"brellix-saved"};
  const QString target = Path(elsewhere.Path() / "bench.log");
  auto [second, chosen] = Ask(window_, name, SaveAs(target));
  EXPECT_EQ(second.folder, Documents());
  EXPECT_EQ(Clean(chosen), target);

  auto [third, unused] = Ask(window_, name, Cancel);
  EXPECT_EQ(third.folder, Path(elsewhere.Path()));
  EXPECT_EQ(third.name, name);
  EXPECT_EQ(window_.findChildren<QFileDialog*>().size(), 1);
}

TEST_F(SaveDialogTest, AFolderGoneSinceTheLastSaveFallsBackToDocuments) {
  ASSERT_TRUE(QDir().mkpath(Documents()));
  const QString saved = Path(working_.Path() / "saved");
  ASSERT_TRUE(QDir().mkpath(saved));
  const QString name = QStringLiteral("next.log");
  static_cast<void>(Ask(window_, name, SaveAs(saved + QStringLiteral("/first.log"))));
  ASSERT_TRUE(QDir(saved).removeRecursively());
  auto [opened, unused] = Ask(window_, name, Cancel);
  EXPECT_EQ(opened.folder, Documents());
  EXPECT_EQ(opened.name, name);
}

}  // namespace
}  // namespace gui_test
