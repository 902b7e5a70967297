// The run of the main window: create, show, session tick, close.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include "client/account/gui/TFSVPass.h"
#include "client/account/gui/TFSVResetPass.h"
#include "client/account/gui/sign_in.h"
#include "client/account/gui/turn_wait_panel.h"
#include "client/app/gui/radio_group.h"
#include "client/app/gui/TFDangKy.h"
#include "client/app/gui/TFMsgBox.h"
#include "client/app/session_rules.h"
#include "client/app/statements.h"
#include "client/build_settings.h"
#include "client/data/data_error.h"
#include "client/documents/new_version.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_tab.h"
#include "client/research/gui/TFNCKHSV.h"
#include "client/records/gui/records_tabs.h"

namespace qzv::client {
namespace {

QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Library lookup terminal mode. A damaged setting reads as the normal mode:
// it must not keep the client from starting.
bool libraryTerminal(const Settings& settings) {
  try {
    return Read_Registry_Key(settings, QStringLiteral("TraCuu")) == kLibraryTerminal;
  } catch (const std::exception&) {
    return false;
  }
}

QString fieldText(RemoteDataset& ds, const char* name) {
  return ds.hasField(QString::fromLatin1(name)) ? ds.FieldByName(QString::fromLatin1(name)).AsString() : QString();
}

// The recovery window holds the codes the student typed back; it is asked
// as the password change window is. It belongs to the record on screen.
class ResetPassTyping : public typing::HoldsTyping {
 public:
  explicit ResetPassTyping(TFDangKy& w) : w_(w) {}
  bool postTypingBeforeLeaving(typing::Leaving why) override {
    TFSVResetPass* r = w_.FSVResetPass;
    if (!r) return true;
    typing::Holder h;
    h.held = typing::Held::Secret;
    h.window = r->windowTitle();
    h.typed = [r] { return r->isVisible() && (!r->EMaXacNhan->text().isEmpty() || !r->EMaOTP->text().isEmpty()); };
    h.discard = [r] {
      r->EMaXacNhan->clear();
      r->EMaOTP->clear();
    };
    if (typing::settle(w_.S.dialogs, why, h)) return true;
    r->raise();
    r->activateWindow();
    return false;
  }
  QString typingOwner() const override { return w_.S.hasStudent() ? w_.S.MaSV() : QString(); }
  void dismiss() override {
    if (w_.FSVResetPass) w_.FSVResetPass->close();
  }

 private:
  TFDangKy& w_;
};

}  // namespace

void TFDangKy::showError(const QString& text) { S.dialogs.errorBox(QGuiApplication::applicationDisplayName(), text); }

void TFDangKy::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    showError(textOf(e));
  }
}

void TFDangKy::FormCreate() {
  S.IDConnect = 0;
  S.IDConnect_SVDK = 0;
  S.IDLogOn = QStringLiteral("0");
  setTabShown(TabNLTA, false);
  setTabShown(TabThongTinSinhVien, false);
  PageControl2->setCurrentWidget(libraryTerminal(S.settings) ? TabThuVien : TabSheet3);
  Timer1.start();

  // The data service was made for the server address of this machine; the
  // session carries the day's scrambled credentials.
  try {
    S.data.openSession();
  } catch (const std::exception& e) {
    showError(QStringLiteral("ADO.Open: ") + textOf(e));
    return;
  }
  try {
    Identity& id = S.identity;
    S.data.SendIPHostname(QStringLiteral("MAC:") + id.macAddress() + QStringLiteral(" IP:") + id.ip(),
                          id.hostName() + QStringLiteral("UserName:") + id.currentUserName());
    const QString board = id.motherBoardSerial();
    const QString mac = id.macAddress();
    const QString host = id.hostName();
    const QString ip = id.ip();
    S.IDConnect = S.data.Connect(board, mac, host, ip);
  } catch (const std::exception& e) {
    S.dialogs.message(connectNoticeAtCreate());
    showError(QStringLiteral("ADO.Connected: ") + textOf(e));
  }
}

void TFDangKy::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Restoring a minimised window is no new show.
  if (!e->spontaneous()) FormShow();
}

void TFDangKy::FormShow() {
  try {
    S.HostName = machineLabel(S.identity);
    setWindowTitle(mainWindowCaption(S.HostName));

    Session::reopen(S.THeThong, sql::kHeThong);
    S.HocKy = static_cast<int>(S.THeThong.FieldByName(QStringLiteral("HocKy")).AsInteger());
    S.NamHoc = static_cast<int>(S.THeThong.FieldByName(QStringLiteral("NamHoc1")).AsInteger());
    S.ThoiGianToiDa = static_cast<int>(S.THeThong.FieldByName(QStringLiteral("ThoiGianToiDa")).AsInteger());
    if (libraryTerminal(S.settings)) S.ThoiGianToiDa *= 60;

    Session::reopen(S.THocKy, sql::kHocKyNamHoc);
    LocateOptions partial;
    partial.partialKey = true;
    S.THocKy.Locate(QStringLiteral("HocKy;NamHoc"),
                    QVariantList{QString::number(S.HocKy), QString::number(S.NamHoc)}, partial);

    Session::reopen(S.TGetDateSrv, sql::kGetDateSrv);

    // Version check: 2 warns, 0 retires this version.
    S.AppVersion = docs::GetAppVersion(QString::fromUtf8(build::kFileVersion));
    RemoteDataset& v = S.run(sql::newVersionCheck(S.AppVersion));
    S.NewVersionSHA256 = fieldText(v, "SHA256");
    const qint64 dk = v.FieldByName(QStringLiteral("DK")).AsInteger();
    const QString kq = v.FieldByName(QStringLiteral("KQ")).AsString();
    if (dk == 2) {
      S.dialogs.message(kq);
    } else if (dk == 0) {
      S.dialogs.message(kq);
      Timer1.stop();
      setEnabled(false);
      S.dialogs.message(QStringLiteral("1"));
      newVersion();
      return;  // the client is being replaced
    }

    Session::reopen(S.TThongBao, sql::kThongBao);
    Session::reopen(S.TThongBao2, sql::kThongBao2);

    S.ReadOnly = true;
    EMaSV->clear();
    ENgaySinh->clear();
    EPass->clear();
    S.ThoiGianKetNoi = 0;

    // Database check: "0" means the database is closed to this client.
    S.IDLogOn = QStringLiteral("0");
    S.ID = S.run(sql::kConnectCSDL).FieldByName(QStringLiteral("ID")).AsString();
    if (S.ID == QStringLiteral("0")) {
      Timer1.stop();
      setEnabled(false);
      S.dialogs.message(QStringLiteral("2"));
      newVersion();
    }
  } catch (const std::exception&) {
    S.dialogs.message(connectNoticeAtShow());
  }
}

void TFDangKy::Timer1Timer() {
  // A failed refresh is shown, but the tick still counts: the run limit
  // holds when the server is away too.
  guarded([this] { Session::reopen(S.TGetDateSrv, sql::kGetDateSrv); });
  ++S.ThoiGianKetNoi;
  if (S.ThoiGianKetNoi < S.ThoiGianToiDa) return;
  Timer1.stop();
  setEnabled(false);
  if (!FMsgBox) {
    // No parent: a disabled main window would disable the box with it.
    FMsgBox = std::make_unique<TFMsgBox>(S.clock);
    connect(FMsgBox.get(), &TFMsgBox::closed, this, [this] { closeFor(typing::Leaving::RunLimit); });
  }
  FMsgBox->MSG->setText(screenLines(expiryText(S.ThoiGianToiDa)));
  FMsgBox->show();
}

void TFDangKy::closeFor(typing::Leaving why) {
  if (settling_) {
    // A question about typing is open (a close or a sign-in under way). An
    // end nobody can refuse answers it: the program goes once it returns.
    if (!typing::someoneToAsk(why)) {
      forced_ = why;
      closeModalBoxes();
    }
    return;
  }
  leaving_ = why;
  close();
}

std::vector<typing::HoldsTyping*> TFDangKy::typingWindows() {
  std::vector<typing::HoldsTyping*> out;
  if (FNCKHSV) out.push_back(FNCKHSV.data());
  if (auto* profile = findChild<ProfileTab*>())
    if (TFHSSV_ChiTiet* editor = profile->editor()) out.push_back(editor);
  if (FSVPass) out.push_back(FSVPass.data());
  if (FSVResetPass) {
    if (!resetPassTyping_) resetPassTyping_ = std::make_unique<ResetPassTyping>(*this);
    out.push_back(resetPassTyping_.get());
  }
  return out;
}

bool TFDangKy::settleTyping(typing::Leaving why, const QString& keep) {
  const QPointer<TFDangKy> self(this);
  settling_ = true;
  bool go = true;
  for (typing::HoldsTyping* h : typingWindows()) {
    if (why == typing::Leaving::AnotherStudent && h->typingOwner() == keep) continue;
    // A forced end meanwhile: the rest is posted without asking.
    const typing::Leaving now = forced_ ? *forced_ : why;
    if (!h->postTypingBeforeLeaving(now) && !forced_) {
      go = false;
      break;
    }
    if (!self) return false;
  }
  settling_ = false;
  return go || forced_.has_value();
}

void TFDangKy::closeModalBoxes() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal()) d->reject();
}

void TFDangKy::closeEvent(QCloseEvent* e) {
  const typing::Leaving why = std::exchange(leaving_, typing::Leaving::MainWindow);
  if (!closed_) {
    if (settling_) {
      // A sign-in is asking about typing: the close waits for the answer.
      e->ignore();
      return;
    }
    // What was typed is posted while the session lives, before the run's
    // end is reported; the student may go back to it instead.
    if (!settleTyping(forced_ ? *forced_ : why)) {
      e->ignore();
      return;
    }
  }
  // A password check still waiting its turn is given up.
  PChoLuot->end();
  FormClose();
  if (FMsgBox) {
    FMsgBox->disconnect(this);
    FMsgBox->hide();
  }
  closeOtherWindows();
  QMainWindow::closeEvent(e);
  emit closed();
}

void TFDangKy::closeOtherWindows() {
  // Every window of the program, also those made without a parent (message
  // boxes, which a disabled main window must not disable); another main
  // window (tests make several) is left alone.
  // Their typing was dealt with before the run's end was reported.
  for (typing::HoldsTyping* h : typingWindows()) h->dismiss();
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && !qobject_cast<TFDangKy*>(w)) windows << w;
  for (QWidget* w : findChildren<QWidget*>())
    if (w->isWindow() && w->isVisible() && !windows.contains(w)) windows << w;
  for (const QPointer<QWidget>& w : windows) {
    if (!w) continue;
    // A window that refuses (the expiry box) is hidden.
    if (!w->close() && w) w->hide();
  }
}

void TFDangKy::followNewStudent() {
  // The same student signing in again keeps their windows and what is
  // typed in them.
  const QString previous = S.hasStudent() ? S.MaSV() : QString();
  if (!previous.isEmpty() && previous == EMaSV->text().trimmed()) return;
  // The recovery window follows the record on screen: it acts on the
  // student whose record it showed when the attempt began.
  if (FSVResetPass) FSVResetPass->close();
  emit signInStarting();
}

void TFDangKy::followSignedInStudent() {
  if (!S.hasStudent()) return;
  const QString maSV = S.MaSV();
  // Only a student who proved the password takes the desk over: signed
  // in, or sent by sign-in to change the initial password.
  if (S.ReadOnly && !(FSVPass && FSVPass->typingOwner() == maSV)) return;
  for (typing::HoldsTyping* h : typingWindows())
    if (h->typingOwner() != maSV) h->dismiss();
}

void TFDangKy::FormClose() {
  if (closed_) return;
  closed_ = true;
  Timer1.stop();
  if (S.IDConnect <= 0) return;
  // Nothing may keep the client from ending: every error is swallowed.
  try {
    Identity& id = S.identity;
    S.data.SendIPHostname(QStringLiteral("ID:") + QString::number(S.IDConnect) + QStringLiteral(" MAC:") +
                              id.macAddress() + QStringLiteral(" IP:") + id.ip(),
                          id.hostName() + QStringLiteral("UserName:") + id.currentUserName());
    const QString board = id.motherBoardSerial();
    S.data.DisConnect(S.IDConnect, board, id.macAddress());
    if (S.IDConnect_SVDK > 0) {
      try {
        S.run(sql::connectLogOut(S.IDConnect_SVDK));
      } catch (const DataError& e) {
        throw e.withPrefix(QStringLiteral("SP_SnapClient_Connect_SVDK_LogOut: "));
      }
      S.IDConnect_SVDK = 0;
    }
  } catch (const std::exception&) {
  }
}

void TFDangKy::Label11Click() {
  S.dialogs.message(S.identity.macAddress() + QStringLiteral("    ") + S.identity.randomMacAddress());
}

void TFDangKy::BOKClick() {
  // A press while the password check waits its turn: the same typing keeps
  // its place in the queue; other typing (another student) ends that wait
  // and signs in anew once it has unwound.
  if (PChoLuot->waiting()) {
    if (signIn_->waitingFor(EMaSV->text(), ENgaySinh->text(), EPass->text())) return;
    signInAgain_ = true;
    PChoLuot->end();
    return;
  }
  const QPointer<TFDangKy> self(this);
  for (;;) {
    signInAgain_ = false;
    // What another student typed is posted first, while their session
    // lives (the attempt logs it off); they may go back to it instead, and
    // then nothing happens.
    const bool go = settleTyping(typing::Leaving::AnotherStudent, EMaSV->text().trimmed());
    if (!self || closed_) return;
    if (forced_) {
      closeFor(*forced_);
      return;
    }
    if (!go) return;
    // One student's records never stay on screen for the next.
    followNewStudent();
    records->clearStudent();
    const bool done = signIn_->run();
    if (!self || closed_) return;
    if (done) {
      // Their windows go once another student has taken the desk over.
      followSignedInStudent();
      records->afterSignIn();
    }
    if (!signInAgain_) return;
  }
}

void TFDangKy::DoiMatKhauClick() { openPasswordChange(*this); }

void TFDangKy::BResetPassClick() { qzv::client::BResetPassClick(*this); }

void TFDangKy::enableChanges() {
  Add->setEnabled(S.ThoiGian && !S.ReadOnly);
  Del->setEnabled(S.ThoiGian && !S.ReadOnly);
  BThiLai_Ins->setEnabled(S.ThoiGian2 && !S.ReadOnly);
  BThiLai_Del->setEnabled(S.ThoiGian2 && !S.ReadOnly);
}

void TFDangKy::fillMajors() {
  {
    const QSignalBlocker block(Nganh);
    Nganh->clear();
    for (S.TNganh.First(); !S.TNganh.Eof(); S.TNganh.Next())
      Nganh->addItem(S.TNganh.FieldByName(QStringLiteral("MaNganh")).AsString() + QLatin1Char(' ') +
                     S.TNganh.FieldByName(QStringLiteral("TenNganh")).AsString());
  }
  if (Nganh->count() > 0) {
    Nganh->setCurrentIndex(0);
    NganhClick();
  }
  Load->setVisible(Nganh->count() > 1);
}

void TFDangKy::NganhClick() {
  if (Nganh->currentIndex() < 0 || !S.hasStudent()) return;
  Session::reopen(S.TChuongTrinh, sql::programme(S.MaSV(), Nganh->currentIndex()));
}

void TFDangKy::termChanged() {
  if (S.THocKy.Active() && !S.THocKy.IsEmpty()) {
    try {
      LHocKy->setText(QStringLiteral("Học kỳ: ") + fieldText(S.THocKy, "HocKy") + QLatin1Char(' ') +
                      fieldText(S.THocKy, "KetThuc") + QStringLiteral("  Năm học: ") +
                      fieldText(S.THocKy, "NamHoc") + QLatin1Char('-') + fieldText(S.THocKy, "NamHoc2"));
    } catch (const std::exception&) {
    }
  }
  // A term change never reports anything; a list whose statement failed is
  // left empty.
  try {
    S.NamHocs = S.THocKy.FieldByName(QStringLiteral("NamHoc")).AsString().trimmed();
    S.HocKys = S.THocKy.FieldByName(QStringLiteral("HocKy")).AsString().trimmed();
    S.ThiHK = S.THeThong.FieldByName(QStringLiteral("ThiHocKy")).AsString();
    S.ThiNH = S.THeThong.FieldByName(QStringLiteral("ThiNamHoc")).AsString();
    records->reloadWeeks();
    if (S.TLLSV.Active()) Session::reopen(S.TKetQua, sql::results(S.MaSV(), S.HocKys, S.NamHocs));
  } catch (const std::exception&) {
  }
}

void TFDangKy::showServerTime() {
  QString t;
  try {
    if (S.TGetDateSrv.Active() && !S.TGetDateSrv.IsEmpty()) t = fieldText(S.TGetDateSrv, "GetDateSrv");
  } catch (const std::exception&) {
  }
  LGetDateSrv->setText(t);
}

void TFDangKy::showStudent() {
  QString cvht, name, mark;
  try {
    if (S.hasStudent()) {
      cvht = fieldText(S.TLLSV, "CVHT");
      name = fieldText(S.TLLSV, "HoTen") + QStringLiteral("     -  ") + fieldText(S.TLLSV, "TenLop");
      mark = fieldText(S.TLLSV, "TBCTL");
    }
  } catch (const std::exception&) {
  }
  CVHT->setText(cvht);
  HoTen->setText(name);
  TBCTL->setText(mark);
}

}  // namespace qzv::client
