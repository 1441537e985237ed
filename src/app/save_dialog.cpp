#include "save_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStringList>

namespace {

const QString& DialogName() {
  static const QString name = QStringLiteral("SaveLogDialog");
  return name;
}

QFileDialog& DialogOf(QWidget* window) {
  auto* dialog = window->findChild<QFileDialog*>(DialogName(), Qt::FindDirectChildrenOnly);
  if (dialog == nullptr) {
    dialog =
        new QFileDialog(window, QCoreApplication::translate("TForm1", "Save Log As"), QString(),
                        QCoreApplication::translate("TForm1", "Log files (*.log);;All files (*)"));
    dialog->setObjectName(DialogName());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  }
  return *dialog;
}

}  // namespace

void PrepareSaveDialog(QWidget* window) {
  DialogOf(window);
}

QString AskSaveFileName(QWidget* parent, const QString& suggested) {
  QFileDialog& dialog = DialogOf(parent->window());
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted) {
    return {};
  }
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}
