/*
 * Scripts the data service for a main window, both answers to exact query text and answers to any
 * text starting with a given prefix, all set up in the constructor before any window exists. A
 * test then calls start(), or builds its own window on the same session, and signs in with
 * signIn(). The Session ties together the scripted service, the dialogs, the fake clock, the
 * identity and the in-memory settings, and TFDangKy is built from it. signIn() clears the recorded
 * calls and dialogs just before clicking OK, so sent() and errors() report only what happened from
 * that click on.
 */
#pragma once
// A main window over scripted seams: the server's answers for start-up and
// for the demo student 21001234, and helpers to read what was sent.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "client/app/gui/TFDangKy.h"
#include "client/app/seams_doubles.h"
#include "client/app/session.h"
#include "client/data/result_table.h"
#include "client/data/scripted_data_service.h"
#include "client/identity/identity.h"
#include "client/identity/settings.h"
#include "gui_app.h"

namespace qzv::client::testing {

using qzv::Value;

// Seconds and the last field are always zero, and hour and minute default to midnight; dt(2023, 8,
// 10, 9, 0) is 9:00 that day.
inline Value dt(int y, int mo, int d, int h = 0, int mi = 0) {
  return Value::dateTime(qzv::DateTime{y, mo, d, h, mi, 0, 0});
}
inline Value txt(const char* s) { return Value::text(s); }
inline Value num(int64_t n) { return Value::integer(n); }

// The query strings below write 21001234 literally, so changing kCode alone would leave them
// answering the old code.
inline const QString kCode = QStringLiteral("21001234");
inline const QString kRecord = QStringLiteral("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21001234')");
inline const QString kVersion =
    QStringLiteral("Exec NewVersion_Client_SVDK N'V1.0.1.5 @ Đăng ký thi điểm D (04/01/2023)'");
inline const QString kMajors = QStringLiteral("Select * From dbo.FC_NganhSinhVien('21001234') ");
inline const QString kProgramme = QStringLiteral("Exec SP_MaSV_CTDT '21001234'");
// These texts are kept character for character, trailing spaces included, because svc.answer() is
// given them as the exact query.
inline const QString kRegistered = QStringLiteral(
    "SELECT Row_number() over (Order by TenLopHP) as TT, TenTrangThai=case when trangthai=0 then N'Hủy' when "
    "TrangThai=1 then N'Mở' when TrangThai=2 then N'Khóa' end,* FROM FC_KQDK ('21001234')");
inline const QString kWaiting =
    QStringLiteral("SELECT Row_number() over (Order by ID) as TT,* FROM FC_DanhSachCho ('21001234')");
inline const QString kResults = QStringLiteral("Select * From FC_SVDK_KetQua('21001234',1,2023)");
inline const QString kReExams = QStringLiteral("Select * From FC_DangKyThiLai('21001234',2,2022)");
// The %1 in kHashes and kCheckPass is left for a test to fill with the typed password through
// arg().
inline const QString kHashes = QStringLiteral("Select dbo.FC_MD5('%1') as Pass,dbo.FC_MD5('21001234') as PassMaSV  ");
inline const QString kCheckPass = QStringLiteral("Select dbo.FC_CheckPass('21001234' ,'%1',1) as KQ ");
inline const QString kSessionRow = QStringLiteral("Exec SP_SnapClient_Connect_SVDK_Insert 5,'21001234'");
inline const QString kLogOn = QStringLiteral("Exec SP_SVDK_LogOn '21001234'");

struct MainWindowTest : ::testing::Test, WithGuiApp {
  ScriptedDataService svc;
  ScriptedDialogs dialogs;
  // 9:00 on 10 August 2023 lies inside systemRow's registration window (1 to 20 August) and before
  // its re-examination window (1 to 10 September); the GetDateSrv answer gives the server the same
  // time.
  FakeClock clock{QDateTime(QDate(2023, 8, 10), QTime(9, 0))};
  FakeIdentity identity;
  MemorySettings settings;
  // The session is declared after the five members it takes, so they are built before it.
  Session session{svc, dialogs, clock, identity, settings};
  // Declared after the session, so the window is destroyed before the session and the services it
  // uses.
  std::unique_ptr<TFDangKy> w;
  int newVersionCalls = 0;

  MainWindowTest() {
    // Connect id 5 is the same 5 that appears in kSessionRow's query.
    svc.setConnectId(5);
    svc.answer(QStringLiteral("select * from FC_HeThong()"), systemRow(30));
    svc.answer(QStringLiteral("Select * From HocKy_Namhoc"),
               makeResult({"HocKy", "NamHoc", "NamHoc2", "KetThuc"},
                          {{num(2), num(2022), num(2023), txt("31/07/2023")},
                           {num(1), num(2023), num(2024), txt("15/01/2024")},
                           {num(2), num(2023), num(2024), txt("30/06/2024")}}));
    svc.answer(QStringLiteral("select * from GetDateSrv  "), oneRow({"GetDateSrv"}, {dt(2023, 8, 10, 9, 0)}));
    svc.answer(kVersion, oneRow({"DK", "KQ"}, {num(1), txt("")}));
    svc.answer(QStringLiteral("Select * from ThongBao where ID=0 "), oneRow({"ID", "NoiDung"}, {num(0), txt("a")}));
    svc.answer(QStringLiteral("Select * from ThongBao where ID=1 "), oneRow({"ID", "NoiDung"}, {num(1), txt("b")}));
    svc.answer(QStringLiteral("Exec SP_SVDK_Connect_CSDL "), oneRow({"ID"}, {txt("1")}));

    // The student and the lists sign-in opens.
    setStudent(txt("HASH(Abc@12345)"));
    // Another code gets the record's columns but no row.
    svc.answer(QStringLiteral("Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('21009999')"),
               makeResult({"MaSV", "HoTen", "NgaySinh", "Pass", "NLTA"}));
    // A prefix answer, so this programme query matches whatever follows the code.
    svc.answerPrefix(QStringLiteral("Exec SP_MaSV_CTDT '21001234'"),
                     makeResult({"TT", "MaHP", "TenHP", "Diem", "HocKy", "KeHoachID"},
                                {{num(1), txt("INF101"), txt("Tin học (3)"), Value::real(7.5), num(1), num(0)}}));
    // The registration tab's planned sections of the first course: none.
    svc.answerPrefix(QStringLiteral("Exec SP_MaHP_KeHoachDK "),
                     makeResult({"TT", "TenLopHP", "TenHP", "SLS", "LopBuoi", "GV", "TrangThai", "SL", "SLMax", "MaHP"}));
    // The syllabus tab's versions of a course: none approved.
    svc.answerPrefix(QStringLiteral("Select * From FC_DCCTHP_MaHP("),
                     makeResult({"ID", "MaHP", "TuNam", "FileName", "Duyet", "NguoiDuyet"}));
    svc.answer(kMajors, makeResult({"MaNganh", "TenNganh", "FileCTDT"},
                                   {{txt("7480201"), txt("Công nghệ thông tin"), Value::null()},
                                    {txt("7340101"), txt("Quản trị kinh doanh"), Value::null()}}));
    svc.answer(kRegistered, makeResult({"TT", "TenLopHP", "TrangThai", "MaHP"},
                                       {{num(1), txt("INF101.1"), num(1), txt("INF101")}}));
    svc.answer(kWaiting, makeResult({"TT", "TenLopHP", "TenHPS", "ViTri", "TrangThai", "TenTrangThai", "LyDo",
                                     "KeHoachID"}));
    svc.answer(kResults, makeResult({"TenLopHP", "Diem"}, {{txt("INF101.1"), Value::real(8)}}));
    svc.answer(kReExams, makeResult({"TT", "TenLopHP", "Loai"}));
    // Hashes: HASH(<password>), the initial one being the code's.
    svc.answerPrefix(QStringLiteral("Select dbo.FC_MD5('"), [](const QString& text) {
      // For "Select dbo.FC_MD5('abc') as Pass,..." the start lands after "('" and the typed text
      // is "abc", so the answer is Pass "HASH(abc)" with PassMaSV "HASH(21001234)".
      const qsizetype a = text.indexOf("('") + 2;
      const QString typed = text.mid(a, text.indexOf("')", a) - a);
      // A query with " as PassNull " gets that one column instead.
      if (text.contains(QStringLiteral(" as PassNull ")))
        return oneRow({"PassNull"}, {Value::text(QStringLiteral("HASH(%1)").arg(typed).toStdString())});
      return oneRow({"Pass", "PassMaSV"}, {Value::text(QStringLiteral("HASH(%1)").arg(typed).toStdString()),
                                           txt("HASH(21001234)")});
    });
    // Any password check answers "99", whatever its arguments.
    svc.answerPrefix(QStringLiteral("Select dbo.FC_CheckPass("), oneRow({"KQ"}, {txt("99")}));
    svc.answer(kSessionRow, oneRow({"ID"}, {num(77)}));
    svc.answer(kLogOn, oneRow({"ID"}, {txt("501")}));
    svc.answerPrefix(QStringLiteral("Exec SP_SVDK_LogOff "), oneRow({"ID"}, {num(0)}));
    svc.answerPrefix(QStringLiteral("Exec SP_SnapClient_Connect_SVDK_LogOut "), oneRow({"ID"}, {num(0)}));
  }

  // The window's newVersion lambda captures this, so it is replaced first; w is destroyed after
  // this body, and any call it makes while being destroyed then touches no fixture member.
  ~MainWindowTest() override {
    if (w) w->newVersion = [] {};
  }

  // The settings row with the registration window open on the server's
  // clock and the re-examination window closed.
  static ResultSet systemRow(int limit) {
    // `limit` fills ThoiGianToiDa; the constructor passes 30.
    return oneRow({"HocKy", "NamHoc1", "ThoiGianToiDa", "ThiHocKy", "ThiNamHoc", "BatDauDangKy", "KetThucDangKy",
                   "BatDauDKThiLai", "KetThucDKThiLai"},
                  {num(1), num(2023), num(limit), txt("2"), txt("2022"), dt(2023, 8, 1), dt(2023, 8, 20),
                   dt(2023, 9, 1), dt(2023, 9, 10)});
  }

  // Answers the record query; the constructor calls it once with the defaults, and a test may call
  // it again with another stored password or NLTA value.
  void setStudent(Value pass, int nlta = 0, const char* ngaySinh = "05/09/2004") {
    svc.answer(kRecord, makeResult({"MaSV", "HoTen", "TenLop", "CVHT", "TBCTL", "NgaySinh", "Pass", "NLTA", "EMail1"},
                                   {{txt("21001234"), txt("Nguyễn Văn An"), txt("K47 CNTT"), txt("Trần Bình"),
                                     Value::real(3.12), txt(ngaySinh), pass, num(nlta), txt("an@example.vn")}}));
  }

  // Creates and shows the window (create and show steps).
  void start() {
    w = std::make_unique<TFDangKy>(session);
    w->newVersion = [this] { ++newVersionCalls; };
    w->show();
  }

  // The three boxes are filled before the calls and dialogs are cleared, so nothing recorded
  // earlier shows in sent() or errors().
  void signIn(const QString& code, const QString& date, const QString& password) {
    w->EMaSV->setText(code);
    w->ENgaySinh->setText(date);
    w->EPass->setText(password);
    dialogs.clear();
    svc.clearCalls();
    w->BOK->click();
  }

  // Every call since the last clear, as "Open: <text>" or "<method>(<args>)".
  // The photo fetch that follows every opening of the record is left out
  // unless a test asks for it (the profile tab's tests do).
  bool showPhotoFetch = false;
  // A call made through Open shows as "Open: " plus its text; any other call shows as its method
  // name with its arguments joined by " | ".
  QStringList sent() const {
    QStringList out;
    for (const auto& c : svc.calls())
      if (showPhotoFetch || !c.text.startsWith(QStringLiteral("Exec USP_QZV_LoadFile   ")))
        out << (c.method == "Open" ? "Open: " + c.text : c.method + "(" + c.args.join(" | ") + ")");
    return out;
  }
  QStringList errors() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorBox); }
};

}  // namespace qzv::client::testing
