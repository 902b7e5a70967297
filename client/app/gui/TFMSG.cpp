/*
 * Shows one message in a modal dialog. msg turns its argument into text with messageText, stores
 * it in NoiDung and runs the dialog with exec. The text is only placed into the label in
 * showEvent, so NoiDung must be set before the dialog is shown. showEvent then measures the
 * wrapped text and fixes the window size to fit it. The window is built with Qt::WA_DeleteOnClose,
 * so it does not outlive its closing.
 */
#include "client/app/gui/TFMSG.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "client/app/session_rules.h"

namespace qzv::client {

QString messageCaption() { return QStringLiteral("Đại học Kelvora: ") + QApplication::applicationDisplayName(); }

QString messageText(const QVariant& v) {
  // A double prints with 15 significant digits, so 0.1 + 0.2 shows as 0.3 and not with the
  // trailing digits of its binary error; any other type uses QVariant's own text form.
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

TFMSG::TFMSG(QWidget* parent) : QDialog(parent) {
  setObjectName("FMSG");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  strip_ = new QLabel;
  static_cast<QLabel*>(strip_)->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  static_cast<QLabel*>(strip_)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  strip_->setFixedWidth(80);
  strip_->setStyleSheet("background:#dfe8f5; padding-top:16px;");
  body->addWidget(strip_);

  textArea_ = new QWidget;
  auto* textLayout = new QVBoxLayout(textArea_);
  TB = new QLabel;
  TB->setObjectName("TB");
  TB->setWordWrap(true);
  TB->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont f(QStringLiteral("Times New Roman"));
  f.setPixelSize(16);
  TB->setFont(f);
  TB->setStyleSheet("color: navy;");
  textLayout->addWidget(TB);
  body->addWidget(textArea_, 1);
  outer->addLayout(body, 1);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 6, 8, 6);
  bar->addStretch();
  auto* close = new QPushButton(QStringLiteral("Đóng"));
  close->setObjectName("BClose");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  bar->addWidget(close);
  outer->addLayout(bar);
  resize(609, 234);
}

void TFMSG::showEvent(QShowEvent* e) {
  // The label is filled here, not in msg, so the measurement below sees the final text.
  TB->setText(screenLines(NoiDung));
  // Height of the wrapped text decides the window's height.
  const int textWidth = 609 - strip_->width() - 24;
  // heightForWidth gives a non-positive value when the label has no height-for-width answer; the
  // single-line size hint is used instead.
  const int h = TB->heightForWidth(textWidth) > 0 ? TB->heightForWidth(textWidth) : TB->sizeHint().height();
  setWindowTitle(messageCaption());
  strip_->setMinimumHeight(h + 160);
  textArea_->setMinimumHeight(h + 120);
  // For a wrapped height of 40 px, the window becomes 609 x 200 and the user cannot resize it.
  setFixedSize(609, h + 160);
  QDialog::showEvent(e);
}

void msg(const QVariant& v, QWidget* parent) {
  auto* w = new TFMSG(parent);
  w->NoiDung = messageText(v);
  w->exec();
}

}  // namespace qzv::client
