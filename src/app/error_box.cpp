#include "error_box.h"

#include <QApplication>
#include <QMessageBox>

void ShowCriticalBox(const QString& title, const QString& text) {
  QMessageBox::critical(QApplication::activeWindow(), title, text);
}

QString ErrorBoxText(std::string_view message) {
  QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) {
    text += QLatin1Char('.');
  }
  return text;
}
