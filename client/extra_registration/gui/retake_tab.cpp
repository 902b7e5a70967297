/*
 * Lays out the retake page in TabSheet1 around the session's TDKThiLai list, and takes the form's
 * PDK panel and its two BThiLai buttons into it. The header, window and notice labels follow the
 * session's THeThong record on every scroll or close. Moving across the list sets the buttons from
 * the row's Loai through retakeOffer. Both buttons go through change(): a local rule check, a
 * confirmation, the server statement, then the list reopened on the same row.
 */
#include "client/extra_registration/gui/retake_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/gui/TFDangKy.h"
#include "client/app/session.h"
#include "client/app/session_rules.h"
#include "client/data/data_error.h"
#include "client/data/gui/data_grid.h"
#include "client/extra_registration/gui/tab_widgets.h"
#include "client/extra_registration/rules.h"
#include "client/extra_registration/statements.h"
#include "client/registration/confirmation.h"

namespace qzv::client {

using namespace extra;

RetakeTab::RetakeTab(TFDangKy& w) : QObject(&w), w_(w), S(w.S) {
  setObjectName("RetakeTab");
  build();
  connect(&S.TDKThiLai, &RemoteDataset::afterScroll, this, [this] { w_.guarded([this] { rowScrolled(); }); });
  connect(w_.BThiLai_Ins, &QPushButton::clicked, this, [this] { w_.guarded([this] { BThiLai_InsClick(); }); });
  connect(w_.BThiLai_Del, &QPushButton::clicked, this, [this] { w_.guarded([this] { BThiLai_DelClick(); }); });
  connect(&S.THeThong, &RemoteDataset::afterScroll, this, &RetakeTab::showSystem);
  connect(&S.THeThong, &RemoteDataset::afterClose, this, &RetakeTab::showSystem);
  // Called once at the end of the constructor so the labels are filled even if THeThong was
  // already open before this tab was built.
  showSystem();
}

void RetakeTab::build() {
  auto* page = new QVBoxLayout(w_.TabSheet1);
  page->setContentsMargins(2, 2, 2, 2);
  auto* first = new QHBoxLayout;
  LHeader = new QLabel;
  LHeader->setObjectName("LHeaderThiLai");
  LHeader->setStyleSheet("color: navy; font-weight: bold;");
  first->addWidget(LHeader);
  first->addStretch(1);
  auto* note = new QLabel(QStringLiteral(
      " (Lưu ý: Còn nợ Học phí và Lệ phí điểm D thì không được Đăng ký học phần và Đăng ký thi điểm D)"));
  note->setStyleSheet("color: red;");
  note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  first->addWidget(note);
  page->addLayout(first);
  LWindow = new QLabel;
  LWindow->setObjectName("LWindowThiLai");
  LWindow->setStyleSheet("color: navy;");
  page->addWidget(LWindow);
  LThongBao = new QLabel;
  LThongBao->setObjectName("LThiLaiThongBao");
  LThongBao->setWordWrap(true);
  LThongBao->setAlignment(Qt::AlignCenter);
  // Plain text, so the stored notice is never read as markup.
  LThongBao->setTextFormat(Qt::PlainText);
  page->addWidget(LThongBao);

  auto* body = new QHBoxLayout;
  DBGrid5 = gridNamed("DBGrid5");
  DBGrid5->setDataset(&S.TDKThiLai, {{"TT", kNoTitle, 34},
                                     {"TenLopHP", QStringLiteral("Lớp HP"), 110},
                                     {"TenLop", QStringLiteral("Tên lớp"), 110},
                                     {"TenHPs", QStringLiteral("Tên HP (TC)"), 220},
                                     {"Diem1", QStringLiteral("Điểm 1"), 55},
                                     {"Diem2", QStringLiteral("Điểm 2"), 55},
                                     {"DiemMax", QStringLiteral("Điểm max"), 65},
                                     {"DiemChu", QStringLiteral("Điểm chữ"), 65},
                                     {"DangKy", QStringLiteral("Đăng ký /Thi lại"), 90},
                                     {"Ngay2", QStringLiteral("Ngày thi lại"), 130},
                                     {"LePhiThi", QStringLiteral("Lệ phí thi"), 80}});
  DBGrid5->setMoneyFields({QStringLiteral("LePhiThi")});
  DBGrid5->setColourRule([](const RecordView&, int recNo, int, CellState s) { return stripedRowColour(recNo, s); });
  body->addWidget(DBGrid5, 1);
  // The panel keeps the buttons sign-in made; here they stand in a column.
  if (auto* old = w_.PDK->layout()) delete old;
  auto* pv = new QVBoxLayout(w_.PDK);
  w_.BThiLai_Ins->setToolTip(QStringLiteral("Đăng ký thi lại"));
  w_.BThiLai_Del->setToolTip(QStringLiteral("Hủy đăng ký thi lại"));
  pv->addWidget(w_.BThiLai_Ins);
  pv->addWidget(w_.BThiLai_Del);
  pv->addStretch(1);
  body->addWidget(w_.PDK);
  page->addLayout(body, 1);
}

void RetakeTab::showSystem() {
  RemoteDataset& h = S.THeThong;
  LHeader->setText(QStringLiteral("Đăng ký thi cải thiện điểm D, Học kỳ: ") + fieldText(h, "ThiHocKy") +
                   QStringLiteral("  Năm học: ") + fieldText(h, "ThiNamHoc") + QLatin1Char('-') +
                   fieldText(h, "ThiNamHoc2"));
  LWindow->setText(QStringLiteral("Đăng ký từ: ") + fieldText(h, "BatDauDKThiLaiS") + QStringLiteral("  Đến ngày: ") +
                   fieldText(h, "KetThucDKThiLaiS") + QStringLiteral("  VÀ TRƯỚC NGÀY THI LẠI CỦA HỌC PHẦN 3 NGÀY "));
  LThongBao->setText(screenLines(fieldText(h, "ThiLaiThongBao")));
}

void RetakeTab::rowScrolled() {
  // An empty list leaves what sign-in set by the window.
  if (!S.TDKThiLai.Active() || S.TDKThiLai.IsEmpty()) return;
  // The row's Loai alone decides which of the two buttons is enabled.
  const RetakeOffer offer = retakeOffer(S.TDKThiLai.FieldByName(QStringLiteral("Loai")).AsInteger());
  w_.BThiLai_Ins->setEnabled(offer.registerEnabled);
  w_.BThiLai_Del->setEnabled(offer.cancelEnabled);
}

void RetakeTab::BThiLai_InsClick() { change(true); }
void RetakeTab::BThiLai_DelClick() { change(false); }

void RetakeTab::change(bool registering) {
  RemoteDataset& list = S.TDKThiLai;
  try {
    if (!list.Active() || list.IsEmpty()) return;
    // The letter mark and the current DangKy value decide whether the action may go on. When the
    // check refuses, nothing more happens here.
    if (!retakeGoesOn(list.FieldByName(QStringLiteral("DiemChu")).AsString(),
                      list.FieldByName(QStringLiteral("DangKy")).AsString(), registering))
      return;
    if (!registration::confirm(S.Q, S.dialogs,
                               registering ? registration::kReExamRegister : registration::kReExamCancel))
      return;
    const qint64 id = list.FieldByName(QStringLiteral("BangDiemID")).AsInteger();
    // Registering also sends the session's host name; cancelling sends only the BangDiemID. A
    // positive Err shows KetQua and leaves the list as it was.
    RemoteDataset& q = S.run(registering ? sql::retakeRegister(id, S.HostName) : sql::retakeCancel(id));
    if (q.FieldByName(QStringLiteral("Err")).AsInteger() > 0) {
      S.dialogs.message(q.FieldByName(QStringLiteral("KetQua")).AsString());
      return;
    }
    // Reopening on the same row shows the new DangKy state and, through afterScroll, resets the
    // buttons.
    reopenKeepingRow(list);
  } catch (const DataError& e) {
    S.dialogs.message(e.text());
  }
}

}  // namespace qzv::client
