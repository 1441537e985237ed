#include "log_file.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace logpane {

QString LogFileTime(qint64 when, int offsetSeconds) {
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(when + qint64{offsetSeconds} * 1000, Qt::UTC);
  const int minutes = std::abs(offsetSeconds) / 60;
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         (offsetSeconds < 0 ? u'-' : u'+') +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QChar(u'0'))
             .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString NativeLineEnd() {
#ifdef Q_OS_WIN
  return QStringLiteral("\r\n");
#else
  return QStringLiteral("\n");
#endif
}

LogFileText::LogFileText(PieceText text, std::vector<LineStamp> times, QString lineEnd,
                         LocalOffset localOffset)
    : text_(std::move(text)),
      times_(std::move(times)),
      lineEnd_(std::move(lineEnd)),
      localOffset_(std::move(localOffset)) {
  done_ = text_.empty();
}

QByteArray LogFileText::Next(qsizetype units) {
  const auto size = static_cast<qsizetype>(text_.size());
  const qsizetype count = std::min(units, size - at_);
  // Line breaks of every kind as line feeds, as a copy gives them.
  const QString plain = TextSnapshot(text_, at_, at_ + count).PlainText(0, count);
  QString out;
  qsizetype from = 0;
  for (qsizetype end = plain.indexOf(u'\n'); end >= 0; end = plain.indexOf(u'\n', from)) {
    line_ += QStringView(plain).mid(from, end - from);
    EndLine(out, at_ + end);
    from = end + 1;
    lineStart_ = at_ + from;
  }
  line_ += QStringView(plain).mid(from);
  at_ += count;
  if (at_ == size) {
    EndLine(out, at_);
    done_ = true;
  }
  return out.toUtf8();
}

void LogFileText::EndLine(QString& out, qsizetype end) {
  // The line's first time; another that a join brought onto it is not shown.
  bool timed = false;
  for (; nextTime_ < times_.size() && times_[nextTime_].position < end; ++nextTime_) {
    const LineStamp& time = times_[nextTime_];
    if (!timed && time.position >= lineStart_) {
      out += LogFileTime(time.when, localOffset_(time.when));
      out += QLatin1String("  ");
      timed = true;
    }
  }
  out += line_;
  out += lineEnd_;
  line_.clear();
}

LogFileWriter::LogFileWriter(const QString& fileName, LogFileText text,
                             std::function<void(const QString& reason)> done)
    : file_(fileName), text_(std::move(text)), done_(std::move(done)) {
  turn_.setSingleShot(true);
  turn_.setInterval(0);
  connect(&turn_, &QTimer::timeout, this, &LogFileWriter::WriteSome);
  turn_.start();
}

void LogFileWriter::WriteSome() {
  if (!file_.isOpen() && !file_.open(QIODevice::WriteOnly)) {
    Finish(OpenFailure());
    return;
  }
  const QByteArray bytes = text_.Next(kUnitsPerTurn);
  // A full disk first takes part of a write and only refuses the rest, in the system's words,
  // which a failure found by the commit loses: what is left is written until it fails, and each
  // turn's bytes go through to the file.
  qint64 written = 0;
  for (qint64 part = 0; written < bytes.size(); written += part) {
    part = file_.write(bytes.constData() + written, bytes.size() - written);
    if (part <= 0) {
      break;
    }
  }
  if (written != bytes.size() || !file_.flush()) {
    const QString reason = file_.errorString();
    file_.cancelWriting();
    Finish(reason);
    return;
  }
  if (!text_.Done()) {
    turn_.start();
    return;
  }
  Finish(file_.commit() ? QString() : file_.errorString());
}

QString LogFileWriter::OpenFailure() const {
  // QSaveFile refuses a file it may not write in words of its own; opening it to append, which
  // changes nothing in it, has the system say why.
  QFile existing(file_.fileName());
  if (existing.exists() && !existing.open(QIODevice::Append)) {
    return existing.errorString();
  }
  return file_.errorString();
}

void LogFileWriter::Finish(const QString& reason) {
  // `done_` may destroy this writer: nothing of it is used after.
  const std::function<void(const QString&)> done = std::move(done_);
  done(reason);
}

}  // namespace logpane
