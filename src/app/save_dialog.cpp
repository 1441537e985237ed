#include "save_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>

QString AskSaveFileName(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(
      parent, QCoreApplication::translate("TForm1", "Save Log As"), suggested,
      QCoreApplication::translate("TForm1", "Log files (*.log);;All files (*)"));
}
