// Qt's own texts in Vietnamese: the confirmation box's buttons and the file
// dialog's labels and buttons, as the student sees them through the real
// dialog seam.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include "../core/qt_print.h"
#include "client/app/gui/widget_dialogs.h"
#include "client/app/qt_texts.h"
#include "gui_app.h"

namespace qzv::client {
namespace {

struct QtTexts : ::testing::Test, WithGuiApp {
  // installQtTexts may return null, so each test asserts a non-null translator before checking any
  // text, and the destructor guards on it.
  QTranslator* texts = installQtTexts(*guiApp());
  WidgetDialogs dialogs;
  // The translator is removed from the application before it is deleted, so later tests never look
  // up texts in a freed translator.
  ~QtTexts() override {
    if (texts) QCoreApplication::removeTranslator(texts);
    delete texts;
  }

  // Runs `look` on the modal dialog once it shows, then closes it.
  template <typename Dialog>
  void whenShown(std::function<void(Dialog*)> look) {
    // The timer starts before the blocking dialog call, so its 10 ms ticks run inside the dialog's
    // own modal event loop; parenting it to the application keeps it alive until it finds the
    // dialog.
    auto* poll = new QTimer(guiApp());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look] {
      auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      // The active modal widget may not exist yet, may be of another type, or may not be visible
      // yet; the timer then simply polls again.
      if (!d || !d->isVisible()) return;
      // Stopping first ensures a queued later tick cannot run `look` a second time; deleteLater
      // defers freeing the timer until this handler has returned.
      poll->stop();
      poll->deleteLater();
      look(d);
      // Rejecting ends the modal loop, so the dialog call under test returns its cancel result.
      d->reject();
    });
    poll->start(10);
  }
  // Sorted so the comparison does not depend on the order in which the button box arranges its
  // buttons.
  static QStringList buttonTexts(const QDialogButtonBox* box) {
    QStringList t;
    for (QAbstractButton* b : box->buttons()) t << b->text();
    t.sort();
    return t;
  }
};

TEST_F(QtTexts, ConfirmationButtonsAreVietnamese) {
  ASSERT_NE(texts, nullptr) << "the translation is embedded";
  QStringList shown;
  whenShown<QMessageBox>([&](QMessageBox* box) {
    for (QAbstractButton* b : box->buttons()) shown << b->text();
  });
  // The box is rejected by whenShown, so question returns false; `shown` was filled before the
  // rejection.
  EXPECT_FALSE(dialogs.question(QStringLiteral("Xác nhận"), QStringLiteral("Hủy đăng ký học phần này?")));
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("&Có"), QStringLiteral("&Không")}));
}

TEST_F(QtTexts, FileDialogLabelsAndButtonsAreVietnamese) {
  ASSERT_NE(texts, nullptr);
  QStringList labels, buttons;
  whenShown<QFileDialog>([&](QFileDialog* d) {
    // A label missing under one of these object names is skipped, so the list comes out shorter
    // and the comparison below fails.
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
      if (auto* l = d->findChild<QLabel*>(name)) labels << l->text();
    if (auto* box = d->findChild<QDialogButtonBox*>("buttonBox")) buttons = buttonTexts(box);
  });
  // The rejected dialog makes saveFile return nullopt; the labels and buttons were read while it
  // was still visible.
  EXPECT_EQ(dialogs.saveFile(QStringLiteral("Lưu hướng dẫn sử dụng"), QStringLiteral("Tất cả (*)")), std::nullopt);
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Tìm trong:"), QStringLiteral("Tên &file:"),
                                 QStringLiteral("Loại file:")}));
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Lưu"), QStringLiteral("Hủy")}));
}

}  // namespace
}  // namespace qzv::client
