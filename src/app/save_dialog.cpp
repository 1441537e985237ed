#include "save_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace {

const QString& DialogName() {
  static const QString name = QStringLiteral("SaveLogDialog");
  return name;
}

// A folder's or a file's icon by its kind alone, from the style: on Windows the icon of each file
// would be asked of the shell, on the window's thread, for every file of every folder shown.
class IconByKind final : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  [[nodiscard]] QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) {
      return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
  }
};

// Where the dialog keeps the folder of the last save, for the next one.
constexpr char kLastFolderProperty[] = "lastSaveFolder";

QFileDialog& DialogOf(QWidget* window) {
  auto* dialog = window->findChild<QFileDialog*>(DialogName(), Qt::FindDirectChildrenOnly);
  if (dialog == nullptr) {
    dialog =
        new QFileDialog(window, QCoreApplication::translate("TForm1", "Save Log As"), QString(),
                        QCoreApplication::translate("TForm1", "Log files (*.log);;All files (*)"));
    dialog->setObjectName(DialogName());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    static IconByKind iconByKind;
    dialog->setIconProvider(&iconByKind);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  }
  return *dialog;
}

bool IsFolder(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

void PrepareSaveDialog(QWidget* window) {
  DialogOf(window);
}

QString SaveStartFolder(const QString& lastFolder) {
  if (IsFolder(lastFolder)) {
    return lastFolder;
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (IsFolder(documents)) {
    return documents;
  }
  return QDir::homePath();
}

QString AskSaveFileName(QWidget* parent, const QString& suggestedName) {
  QFileDialog& dialog = DialogOf(parent->window());
  dialog.setDirectory(SaveStartFolder(dialog.property(kLastFolderProperty).toString()));
  dialog.selectFile(suggestedName);
  if (dialog.exec() != QDialog::Accepted) {
    return {};
  }
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) {
    return {};
  }
  dialog.setProperty(kLastFolderProperty, QFileInfo(chosen.front()).absolutePath());
  return chosen.front();
}
