/*
 * Builds the help tab's pages inside the window's TabSheet7 and connects the window's document
 * buttons to the handlers here. The notice box follows the session's TThongBao dataset through its
 * scroll and close signals. The regulation and user-guide buttons each reopen a dataset owned by
 * this tab, then either fetch and open the file or write its stored content to a file the user
 * picks. The video buttons go to a VideoViewer created once in the constructor.
 */
#include "client/documents/gui/help_tab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/session.h"
#include "client/build_settings.h"
#include "client/data/gui/tab_helpers.h"
#include "client/documents/statements.h"
#include "client/files/file_transfer.h"
#include "client/files/gui/video_viewer.h"

namespace qzv::client {

HelpTab::HelpTab(TFDangKy& w)
    : QObject(&w),
      TQuiDinhFile(&w.S.data, QStringLiteral("TQuiDinhFile")),
      TQuyetDinh(&w.S.data, QStringLiteral("TQuyetDinh")),
      w_(w),
      S(w.S) {
  build();
  viewer = new VideoViewer(S.data, S.dialogs, S.shell, this);
  // The notice box is refreshed when the notice dataset moves and also when it closes, so the box
  // always reflects the dataset's current state.
  connect(&S.TThongBao, &RemoteDataset::afterScroll, this, &HelpTab::showNotice);
  connect(&S.TThongBao, &RemoteDataset::afterClose, this, &HelpTab::showNotice);
  connect(w.BQuiChe, &QPushButton::clicked, this, [this] { w_.guarded([this] { BQuiCheClick(); }); });
  connect(w.BHuongDan, &QPushButton::clicked, this, [this] { w_.guarded([this] { BHuongDanClick(); }); });
  connect(w.BPhienBanMoi, &QPushButton::clicked, this, [this] { w_.guarded([this] { w_.newVersion(); }); });
  connect(w.BSHCD, &QPushButton::clicked, this,
          [this] { w_.guarded([this] { viewer->XemFlieMP4(25, 6, w_.BSHCD); }); });
  connect(w.BHDPMQLKH, &QPushButton::clicked, this,
          [this] { w_.guarded([this] { viewer->XemFlieMP4(19, 6, w_.BHDPMQLKH); }); });
  connect(sButton1, &QPushButton::clicked, this, &HelpTab::openHelpLink);
  connect(sWebLabel1, &QLabel::linkActivated, this, &HelpTab::openHelpLink);
}

// Disconnecting at the start of destruction, before the members go, keeps afterScroll or
// afterClose from reaching showNotice on a half-destroyed tab.
HelpTab::~HelpTab() { S.TThongBao.disconnect(this); }

void HelpTab::build() {
  // The layout is installed on the window's existing TabSheet7 widget, which then owns everything
  // added below.
  auto* outer = new QVBoxLayout(w_.TabSheet7);
  pages = new QTabWidget;
  pages->setObjectName(QStringLiteral("PageHuongDan"));
  outer->addWidget(pages);

  auto* notice = new QWidget;
  DBRichEdit1 = new QTextEdit;
  DBRichEdit1->setObjectName(QStringLiteral("DBRichEdit1"));
  DBRichEdit1->setReadOnly(true);
  (new QVBoxLayout(notice))->addWidget(DBRichEdit1);
  pages->addTab(notice, QStringLiteral("Đăng ký học phần"));

  auto* mail = new QWidget;
  auto* m = new QVBoxLayout(mail);
  sButton1 = new QPushButton(QStringLiteral("Xem"));
  sButton1->setObjectName(QStringLiteral("sButton1"));
  sButton1->setFixedWidth(120);
  const QString inbox = QString::fromUtf8(build::kWebMailUrl);
  const QString video = QString::fromUtf8(build::kHelpVideoUrl);
  sWebLabel1 = new QLabel;
  sWebLabel1->setObjectName(QStringLiteral("sWebLabel1"));
  sWebLabel1->setTextFormat(Qt::RichText);
  // Both the address and the visible text are HTML-escaped so characters such as & or < cannot
  // break the rich-text markup.
  sWebLabel1->setText(QStringLiteral("<a href=\"") + video.toHtmlEscaped() + QStringLiteral("\">") +
                      (QStringLiteral("Click open mail: ") + inbox).toHtmlEscaped() + QStringLiteral("</a>"));
  sWebLabel1->setToolTip(inbox);
  sWebLabel1->setCursor(Qt::PointingHandCursor);
  m->addWidget(sButton1);
  m->addWidget(sWebLabel1);
  m->addStretch(1);
  pages->addTab(mail, QStringLiteral("Đăng nhập MS Mail"));
  pages->addTab(new QWidget, QStringLiteral("Reset Mật khẩu SV"));
  // The tab opens on its second page, index 1.
  pages->setCurrentIndex(1);
}

// The notice is shown as plain text, so any markup in the field appears literally.
void HelpTab::showNotice() { DBRichEdit1->setPlainText(fieldText(S.TThongBao, "ThongBao")); }

void HelpTab::openHelpLink() {
  // Without a shell, this does nothing.
  if (S.shell) S.shell->open(QString::fromUtf8(build::kHelpVideoUrl));
}

void HelpTab::BQuiCheClick() {
  // The regulation row is reloaded on every click so the file's ID and name come from the current
  // row.
  Session::reopen(TQuiDinhFile, docs::kRegulationRow);
  files::DocumentFetch how;
  how.statement = files::regulationFetch(fieldText(TQuiDinhFile, "QuiDinhID"), files::kRegulation);
  how.packed = false;
  how.questionToDash = false;
  // The saved file takes the name stored in TenFile.
  how.fixedName = fieldText(TQuiDinhFile, "TenFile");
  files::fetchAndOpen(S.Q, S.dialogs, S.shell, how);
}

void HelpTab::BHuongDanClick() {
  // The guide row is reloaded on every click, so its FileName and NoiDung are current before the
  // save dialog appears.
  Session::reopen(TQuyetDinh, files::kUserGuide);
  const QString folder = files::workingFolder();
  const QString name = files::safeFileName(fieldText(TQuyetDinh, "FileName"), false);
  // The dialog starts in the working folder with the stored file name, made safe for the file
  // system, as its default.
  auto chosen = S.dialogs.saveFile(QStringLiteral("Lưu hướng dẫn sử dụng"), QStringLiteral("Tất cả (*)"),
                                   QDir(folder).filePath(name));
  // Cancelling the dialog ends the click with nothing written or opened.
  if (!chosen) return;
  // A guide saved before is opened as it is, not written again.
  if (!QFile::exists(*chosen)) {
    const QByteArray bytes =
        files::unpack(TQuyetDinh.FieldByName(QStringLiteral("NoiDung")).AsBlob());
    const QFileInfo at(*chosen);
    files::writeFile(at.absolutePath(), at.fileName(), bytes);
  }
  files::openSaved(S.dialogs, S.shell, *chosen);
}

}  // namespace qzv::client
