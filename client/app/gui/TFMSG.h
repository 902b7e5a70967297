#pragma once
// The stay-on-top message window. A fresh one is made for every message and
// destroyed when closed; its height grows with the wrapped text.

#include <QDialog>
#include <QVariant>

class QLabel;

namespace qzv::client {

class TFMSG : public QDialog {
  Q_OBJECT
 public:
  explicit TFMSG(QWidget* parent = nullptr);
  QString NoiDung;  // the message shown
  QLabel* TB = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* strip_ = nullptr;
  QWidget* textArea_ = nullptr;
};

// Caption prefix of every message window.
QString messageCaption();

// Text form of a message argument: numbers print in decimal.
QString messageText(const QVariant& v);

// Shows the message window modally (the product's msg).
void msg(const QVariant& v, QWidget* parent = nullptr);

}  // namespace qzv::client
