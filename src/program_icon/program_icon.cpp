/*
 * Merges the files of a resource folder into one icon.
 */
#include "program_icon.h"

#include <QDir>
#include <QString>

QIcon ProgramIcon() {
  QIcon icon;
  const QDir folder(QStringLiteral(":/icon"));
  for (const QString& name : folder.entryList(QDir::Files)) {
    // The listing gives bare names, without their folder.
    icon.addFile(folder.filePath(name));
  }
  return icon;
}
