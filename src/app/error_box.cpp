#include "error_box.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A long text wraps at this width, or at half the screen on a small one, before the box grows
// wider; the box never grows wider than kHardWidth or the screen.
constexpr int kSoftWidth = 500;
constexpr int kHardWidth = 1000;
// Room left around the box for a window manager's frame and title bar.
constexpr int kFrameAllowance = 16;
constexpr int kTitleAllowance = 48;

int Ceil(qreal value) {
  return static_cast<int>(std::ceil(value));
}

// Rather than QMessageBox, whose label guesses rich text and overflows on a long word, the text
// sits in a read-only plain-text pane that wraps anywhere when it must.
class CriticalBox final : public QDialog {
 public:
  CriticalBox(QWidget* parent, const QString& title, const QString& text)
      : QDialog(parent), text_(text) {
    setWindowTitle(title);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                        .pixmap(QSize(iconSize, iconSize), devicePixelRatio()));
    message_ = new QTextEdit(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAcceptRichText(false);
    message_->setPlainText(text);
    message_->setReadOnly(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setFocusPolicy(Qt::NoFocus);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = message_->palette();
    palette.setBrush(QPalette::Base, palette.window());
    message_->setPalette(palette);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setCenterButtons(
        style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this) != 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(message_, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FitMessage(*layout, iconSize);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      QGuiApplication::clipboard()->setText(text_);
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  // Sizes the text pane: one line when it fits the soft width, else wrapped to the soft width,
  // or to the widest the screen allows when that is too tall; a scroll bar for what is left.
  void FitMessage(const QGridLayout& layout, int iconSize) {
    const QScreen* const shownOn = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    const QRect available = shownOn->availableGeometry();
    const QMargins margins = layout.contentsMargins();
    const int aroundWidth =
        margins.left() + margins.right() + iconSize + layout.horizontalSpacing() + kFrameAllowance;
    const int aroundHeight = margins.top() + margins.bottom() + layout.verticalSpacing() +
                             layout.itemAtPosition(1, 0)->sizeHint().height() + kTitleAllowance;
    const auto [softWidth, hardWidth] = ErrorBoxTextWidthsFor(available.width(), aroundWidth);
    const int maxHeight = std::max(1, available.height() - aroundHeight);

    // Measured on a copy: the pane lays out its own document at its present width.
    const std::unique_ptr<QTextDocument> document(message_->document()->clone());
    document->setDefaultTextOption(message_->document()->defaultTextOption());
    document->setTextWidth(-1);
    int width = std::min(Ceil(document->idealWidth()), softWidth);
    document->setTextWidth(width);
    if (Ceil(document->size().height()) > maxHeight) {
      width = hardWidth;
      document->setTextWidth(width);
    }
    const int height = Ceil(document->size().height());
    if (height > maxHeight) {
      // The scroll bar takes its room from the text's, so that the box stays within the screen.
      message_->setFixedSize(width, maxHeight);
    } else {
      message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      message_->setFixedSize(width, height);
    }
  }

  QString text_;
  QTextEdit* message_;
};

}  // namespace

void ShowCriticalBox(const QString& title, const QString& text) {
  CriticalBox box(QApplication::activeWindow(), title, text);
  box.exec();
}

ErrorBoxTextWidths ErrorBoxTextWidthsFor(int screenWidth, int besideText) {
  const int hard = std::max(1, std::min(kHardWidth, screenWidth - besideText));
  const int soft = std::max(1, std::min({kSoftWidth, screenWidth / 2, hard}));
  return {soft, hard};
}

QString ErrorBoxText(std::string_view message) {
  QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) {
    text += QLatin1Char('.');
  }
  return text;
}
