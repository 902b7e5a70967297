// The profile tab: the photo load at every opening of the record, the rules
// of photo replacement and the PDF, the PDF view, the residence save; the
// full editor's save, locking and digit boxes; the printed profile as PDF.
#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "../core/qt_print.h"
#include "client/files/file_transfer.h"
#include "client/profile/gui/TFHSSV_ChiTiet.h"
#include "client/profile/gui/profile_report.h"
#include "client/profile/gui/profile_tab.h"
#include "client/profile/profile_rules.h"
#include "main_window_fixture.h"

namespace qzv::client::testing {
namespace {

// What the student reads, written out here: a changed text fails.
const QString kPhotoRuleText = QStringLiteral(
    "Sinh viên được thay đổi hình 4x6 khi chưa có hình hoặc Trạng thái LÝ LỊCH =0. Tức là LÝ LỊCH chưa hoàn chỉnh.");
const QString kPhotoLockedText = QStringLiteral("Bạn đã hết quyền thay đổi Hình 4x6!");
const QString kPdfRuleText = QStringLiteral(
    "Sinh viên Upfile PDF khi đã hoàn tất LLSV, chuẩn bị file PDF gồm:\r\nBản LLSV (có dấu) và các hình ảnh văn bằng "
    "(THPT), văn bản (Giấy khai sinh),CMND, giấy tờ ưu tiên (nếu có)");
const QString kPdfLockedText = QStringLiteral("Bạn đã hết quyền thay đổi file PDF!");
const QString kPdfNotYetText = QStringLiteral("Bạn chưa nhập đầy đủ LLSV \rNên chưa được quyền up file PDF");
const QString kNoPdfText = QStringLiteral("Bạn chưa lưu file PDF!");

// Statements are compared as written, so the run of blanks in the photo load and the single blank
// in the PDF load both matter.
const QString kPhoto = "Exec USP_QZV_LoadFile   '21001234',1";
const QString kPdf = "Exec USP_QZV_LoadFile '21001234',2";
const QString kUpPhoto = "Exec USP_QZV_UpFile '21001234',:para,1";
const QString kUpPdf = "Exec USP_QZV_UpFile '21001234',:para,2";

// A 30×40 one-colour image encoded in memory in the given format; the colour lets tests check
// which picture is shown.
QByteArray picture(const char* format, QColor colour = QColor(200, 40, 40)) {
  QImage img(30, 40, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out;
}

Value blob(const QByteArray& b) { return Value::blob(b.toStdString()); }

struct ProfileTabTest : MainWindowTest {
  QTemporaryDir dir;
  QString oldDir = QDir::currentPath();
  RecordingShell shell;
  ProfileTab* tab = nullptr;

  ProfileTabTest() {
    // Test mode keeps standard locations apart from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    // The working directory becomes the temporary one, where the PDF view writes its file; the
    // destructor restores it.
    QDir::setCurrent(dir.path());
    session.shell = &shell;
    showPhotoFetch = true;
    // By default the record is open for editing, SVXN 0 and Hinh 0, and the stored photo is a PNG.
    record(0, 0);
    photo(picture("PNG"));
    // Both uploads succeed unless a test says otherwise.
    svc.answer(kUpPhoto, oneRow({"Err", "ErrorMessage"}, {num(0), txt("")}));
    svc.answer(kUpPdf, oneRow({"Err", "ErrorMessage"}, {num(0), txt("")}));
  }
  ~ProfileTabTest() override { QDir::setCurrent(oldDir); }

  // Only the status SVXN, the Hinh value and the residence address vary between tests; every other
  // column is fixed.
  void record(int svxn, int hinh, const char* dcTamTru = "5 Lý Thường Kiệt") {
    svc.answer(kRecord,
               makeResult({"MaSV", "HoTen", "HoLot", "Ten", "NgaySinh", "Pass", "NLTA", "SVXN", "Hinh", "DCTamTru",
                           "NgayDKTamTru", "HKTinh", "HKHuyen", "DanToc", "SoCMND", "HoTenCha", "QTHTPT"},
                          {{txt("21001234"), txt("Nguyễn Văn An"), txt("Nguyễn Văn"), txt("An"), txt("05/09/2004"),
                            txt("HASH(Abc@12345)"), num(0), num(svxn), num(hinh), txt(dcTamTru), dt(2023, 9, 5),
                            txt("46"), txt("46001"), txt("01"), txt("191234567"), txt("Nguyễn Văn Ba"),
                            txt("2019-2022: THPT Quốc Học Huế")}}));
  }
  void photo(const QByteArray& bytes) {
    // The stored bytes travel packed, like an upload, so the answer packs them the same way.
    svc.answer(kPhoto, oneRow({"Err", "ErrorMessage", "Data"}, {num(0), txt(""), blob(files::pack(bytes))}));
  }
  void signInProfile() {
    start();
    tab = w->findChild<ProfileTab*>();
    ASSERT_NE(tab, nullptr);
    signIn(kCode, "05/09/2004", "Abc@12345");
    // Cleared after sign-in so each test counts only what its own clicks send.
    svc.clearCalls();
    dialogs.clear();
  }
  QString file(const char* name, const QByteArray& bytes) { return files::writeFile(dir.path(), name, bytes); }
  int uploads(const QString& text) const { return svc.countStatement(text); }
};

TEST_F(ProfileTabTest, PhotoIsShownAndKeptForThePrintoutOnlyWhenItIsAPicture) {
  signInProfile();
  ASSERT_FALSE(tab->photo().isNull());
  EXPECT_EQ(tab->photo().pixelColor(5, 5), QColor(200, 40, 40));
  const QString bitmap = files::photoBitmapPath();
  QFile f(bitmap);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Whatever format was fetched, the file kept for the printout is a bitmap, recognised by its
  // first two bytes BM.
  EXPECT_TRUE(f.read(2) == "BM");
  f.close();

  struct Case {
    const char* name;
    ResultSet answer;
    bool shown;
  };
  QByteArray gifLike = picture("PNG");
  // Changing the second byte spoils the signature while the rest stays a PNG.
  gifLike[1] = 'Q';  // a signature of no known format
  const std::vector<Case> cases = {
      {"bmp", oneRow({"Err", "Data"}, {num(0), blob(files::pack(picture("BMP")))}), true},
      {"jpeg", oneRow({"Err", "Data"}, {num(0), blob(files::pack(picture("JPEG")))}), true},
      {"unknown first bytes", oneRow({"Err", "Data"}, {num(0), blob(files::pack(gifLike))}), false},
      {"none stored", oneRow({"Err", "ErrorMessage", "Data"}, {num(1), txt("Chưa có file"), Value()}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc.answer(kPhoto, c.answer);
    // Each reopening fetches the photo again; only the two known signatures show a picture, and a
    // missing file shows none.
    tab->reopenRecord();
    EXPECT_EQ(!tab->photo().isNull(), c.shown);
  }
  // Not even the unknown format or the missing file raises a message.
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ProfileTabTest, PhotoReplacementFollowsHinhAndTheStatus) {
  const QString jpg = file("hinh.jpg", picture("JPEG"));
  struct Case {
    const char* name;
    int svxn, hinh;
    bool allowed;
    const char* button = "BLoadHinh";
  };
  // By the case names: allowed with an open status or with no photo yet (Hinh 10), blocked once a
  // photo exists under status 1 or 2; both buttons follow one rule.
  for (const Case& c : std::vector<Case>{{"PDF stored, no photo, locked", 1, 10, true},
                                         {"photo, open profile", 0, 1, true},
                                         {"from the results tab", 0, 1, true, "BitBtn4"},
                                         {"photo, locked", 1, 1, false},
                                         {"photo, locked, from the results tab", 1, 1, false, "BitBtn4"},
                                         {"photo, approved", 2, 11, false}}) {
    SCOPED_TRACE(c.name);
    record(c.svxn, c.hinh);
    signInProfile();
    // A file is offered only where the dialog should open; allAnswersUsed then proves it was asked
    // for.
    if (c.allowed) dialogs.answerOpenFile(jpg);
    w->findChild<QAbstractButton*>(c.button)->click();
    QStringList expected = {kPhotoRuleText};
    if (!c.allowed) expected << kPhotoLockedText;
    EXPECT_EQ(dialogs.messages(), expected);
    EXPECT_EQ(uploads(kUpPhoto), c.allowed ? 1 : 0);
    // Allowed: the record and the photo again, whatever happened.
    EXPECT_EQ(svc.countStatement(kPhoto), c.allowed ? 1 : 0);
    EXPECT_TRUE(dialogs.allAnswersUsed());
    // Each case needs its own record, hence a fresh main window.
    w.reset();
  }
  // Not a picture, or cancelled: nothing is sent, the photo is fetched again.
  record(0, 1);
  signInProfile();
  // The name ends in .jpg but the content is no picture: refused after reading, before any upload.
  dialogs.answerOpenFile(file("fake.jpg", "MZ not a picture at all"));
  tab->BLoadHinh->click();
  // A cancelled dialog sends nothing either; each click still fetches the photo again, two in all.
  dialogs.answerOpenFile(std::nullopt);
  tab->BLoadHinh->click();
  EXPECT_EQ(dialogs.messages(), QStringList({kPhotoRuleText, profile::kNotAPicture, kPhotoRuleText}));
  EXPECT_EQ(uploads(kUpPhoto), 0);
  EXPECT_EQ(svc.countStatement(kPhoto), 2);
}

TEST_F(ProfileTabTest, PdfUploadOnlyWhenCompleteAndViewWhenStored) {
  const QString pdf = file("llsv.pdf", "%PDF-1.4\n% signed profile\n");
  // Status 2 is locked and status 0 incomplete; each shows the rule text then its own refusal,
  // with no file dialog.
  for (auto [svxn, message] : {std::pair{2, kPdfLockedText}, std::pair{0, kPdfNotYetText}}) {
    record(svxn, 1);
    signInProfile();
    tab->BUpFile->click();
    EXPECT_EQ(dialogs.messages(), QStringList({kPdfRuleText, message}));
    EXPECT_EQ(uploads(kUpPdf), 0);
    w.reset();
  }
  record(1, 1);
  signInProfile();
  // A PNG named .pdf is refused by content; the real PDF then goes up once, its bytes unpacked
  // unchanged.
  dialogs.answerOpenFile(file("not.pdf", picture("PNG")));
  tab->BUpFile->click();
  dialogs.answerOpenFile(pdf);
  tab->BUpFile->click();
  EXPECT_EQ(dialogs.messages(), QStringList({kPdfRuleText, profile::kNotAPdf, kPdfRuleText}));
  ASSERT_EQ(uploads(kUpPdf), 1);
  for (const auto& c : svc.calls())
    if (c.text == kUpPdf) {
      EXPECT_EQ(files::unpack(*c.para), "%PDF-1.4\n% signed profile\n");
    }

  // View: refused before the server is asked while no PDF is stored.
  dialogs.clear();
  tab->BLoadFile->click();
  EXPECT_EQ(dialogs.messages(), QStringList({kNoPdfText}));
  // Rereading the record with Hinh 11 lets the view ask the server.
  record(1, 11);
  tab->reopenRecord();
  svc.answer(kPdf, oneRow({"Err", "ErrorMessage", "Data"}, {num(0), txt(""), blob(files::pack("%PDF-1.4 stored"))}));
  tab->BLoadFile->click();
  tab->BLoadFile->click();  // fetched twice: one file, replaced
  // Saved in the working directory as the student code plus .PDF, overwritten on the second fetch
  // and handed to the shell each time.
  const QString written = QDir(dir.path()).filePath("21001234.PDF");
  EXPECT_EQ(shell.opened(), QStringList({written, written}));
  QFile f(written);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "%PDF-1.4 stored");
}

TEST_F(ProfileTabTest, ResidenceSaveSendsTheTwoFieldsAndReopensTheRecord) {
  signInProfile();
  EXPECT_FALSE(tab->BLuuTamTru->isEnabled());
  EXPECT_EQ(tab->EDCTamTru->text(), "5 Lý Thường Kiệt");
  EXPECT_EQ(tab->ENgayDKTamTru->text(), "05/09/2023");
  // Typing enables the save even when the text is changed back.
  QTest::keyClick(tab->EDCTamTru, Qt::Key_A);
  QTest::keyClick(tab->EDCTamTru, Qt::Key_Backspace);
  EXPECT_TRUE(tab->BLuuTamTru->isEnabled());
  // The apostrophe is doubled in the statement, and address and registration date both go as N''
  // strings.
  tab->EDCTamTru->setText("12 Lê Lợi, O'Neil");
  const QString save =
      "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='21001234',@DCTamTru =N'12 Lê Lợi, O''Neil',"
      "@NgayDKTamTru =N'05/09/2023'";
  svc.answer(save, oneRow({"Err"}, {num(0)}));
  tab->BLuuTamTru->click();
  // A successful save rereads the record and then the photo, and the button stays enabled.
  EXPECT_EQ(sent(), QStringList({"Open: " + save, "Open: " + kRecord, "Open: " + kPhoto}));
  EXPECT_TRUE(tab->BLuuTamTru->isEnabled());
  // A refusal is the prefixed error; the record stays.
  svc.failOn(save, "Lý lịch đã được xác nhận, không được sửa nữa.");
  svc.clearCalls();
  tab->EDCTamTru->setText("12 Lê Lợi, O'Neil");
  tab->BLuuTamTru->click();
  EXPECT_EQ(errors(), QStringList({"USP_HSSV_UpDate_Client: Lý lịch đã được xác nhận, không được sửa nữa."}));
  // On failure the error carries the procedure name before the server's text, and the record is
  // not reread.
  EXPECT_EQ(svc.countStatement(kRecord), 0);
}

// The editor's fields in the order the save sends them: the parameter (also
// the record column and the box "E" + name), its caption on the form, the
// family heading it stands under, and the record's value (each its own).
struct EditorField {
  const char* name;
  const char* caption;
  const char* section;
  const char* value;
};
const char* const kCha = "1. Cha:";
const char* const kMe = "2. Mẹ:";
const char* const kVC = "3. Vợ hoặc chồng (nếu có)";
// Sixty-five fields; CacCon and ACE use their headings as captions, so one label is both caption
// and section.
const std::vector<EditorField> kEditorFields = {
    {"HoLot", "-Họ lót: ", "", "Nguyễn Văn"},
    {"Ten", " Tên: ", "", "An"},
    {"NgaySinh", "-Ngày tháng và năm sinh (ghi 2 số cuối)", "", "05/09/2004"},
    {"NoiSinh", "-Nơi sinh:", "", ""},
    {"HKTinh", "-Tỉnh: ", "", "46"},
    {"HKHuyen", "  -Huyện: ", "", "46001"},
    {"HKTT", "-Hộ khẩu thường trú", "", "Phường Phú Hội"},
    {"DiaChi", "-Khi cần báo tin cho ai? ở đâu?", "", "Mẹ, 12 Hùng Vương"},
    {"Tel", "-Điện thoại liên hệ: ", "", "0905123456"},
    {"QuocTich", "-Quốc tịch: ", "", "Việt Nam"},
    {"DanToc", "-Dân tộc: ", "", "01"},
    {"TonGiao", "-Tôn giáo: ", "", "00"},
    {"DoiTuong", "-Đối tượng dự thi: ", "", "06"},
    {"KhuVuc", "-Thuộc khu vục ưu tiên nào? ", "", "2NT"},
    {"TruongDuThi", "-Ký hiệu trường: ", "", "DHK"},
    {"NganhDuThi", "-Ngành học:  ", "", "7480201"},
    {"SoBaoDanh", "-Số báo danh: ", "", "DHK012345"},
    {"NamTNPT", "-Năm  tốt nghiệp (THPT,THBT...):   ", "", "2022"},
    {"NgayVaoDoan", "- Ngày vào Đoàn TNCSHCM: ", "", "26/03/2019"},
    {"NgayVaoDang", "- Ngày vào Đảng CSVN: ", "", "03/02/2023"},
    {"DiemTS1", "(Môn 1: ", "", "8.0"},
    {"DiemTS2", "  Môn 2: ", "", "8.25"},
    {"DiemTS3", "  Môn 3: ", "", "7.75"},
    {"DiemTS4", "-Điểm thưởng (nếu có):", "", "0.5"},
    {"DiemTSTC", "-Điểm thi tuyển sinh: Tổng điểm: ", "", "24.5"},
    {"SoCMND", "-Số chứng minh nhân dân: ", "", "191234567"},
    {"NoiCapCMND", "-Nơi cấp: ", "", "CA Thừa Thiên Huế"},
    {"NgayCapCMND", "-Ngày cấp CMND: ", "", "12/06/2020"},
    {"HoTenCha", "-Họ và tên: ", kCha, "Nguyễn Văn Ba"},
    {"HoTenMe", "-Họ và tên: ", kMe, "Lê Thị Hoa"},
    {"HoTenVC", "-Họ và tên: ", kVC, "Trần Thị Mai"},
    {"DCTamTru", "-Địa chỉ tạm trú (nếu có): ", "", "5 Lý Thường Kiệt"},
    {"NguyenQuan", "-Nguyên quán: ", "", "Quảng Điền"},
    {"TaiKhoan_So", "-Số tài khoản ngân hàng:", "", "0161001234567"},
    {"TaiKhoan_TenNH", "-Tên ngân hàng: ", "", "Ngân hàng Ngoại thương"},
    {"TaiKhoan_ChiNhanh", "-Tên Chi nhánh ngân hàng (nếu có): ", "", "Chi nhánh Huế"},
    {"BaoHiemYTe", "-Bảo hiểm y tế: ", "", "SV4464612345678"},
    {"EMail2", "-Địa chỉ Email2 (nên có): ", "", "an2@example.vn"},
    {"TPGD", "-Thành phần xuất thân (Công nhân viên chức ghi 1; Nông dân ghi 2; Khác ghi 3)", "", "2"},
    {"Phai", "-Nam, Nữ (nam ghi 0, nữ ghi 1)", "", "0"},
    {"XL12HocTap", "     *Xếp loại về học tập: ", "", "Giỏi"},
    {"XL12HanhKiem", "     *Xếp loại về hạnh kiểm: ", "", "Tốt"},
    {"XL12TotNghiep", "     *Xếp loại  tốt nghiệp: ", "", "Khá"},
    {"XL12KTKL", "-Khen thưởng, kỷ luật: ", "", "Học sinh tiêu biểu"},
    {"QTHTPT",
     "- Tóm tắt quá trình học tập, công tác và lao động (ghi rõ thời gian, nơi học tập, công tác, lao động hoặc đơn vị "
     "phục vụ, chức danh, danh hiệu nghề nghiệp, bậc lương)",
     "", "2019-2022: THPT Quốc Học Huế"},
    {"LyDoTTCD", "-Lý do để được tuyển thẳng và thưởng điểm:", "", "Giải Ba quốc gia"},
    {"ChaQuocTich", "  Quốc tịch: ", kCha, "Hoa Kỳ"},
    {"ChaDanToc", "-Dân tộc:    ", kCha, "Kinh"},
    {"ChaTonGiao", "  Tôn giáo: ", kCha, "Không"},
    {"ChaHKTT", "-Hộ khẩu thường trú: ", kCha, "Phú Vang"},
    {"ChaTruoc75", "  Trước 30-04-1975", kCha, "Làm ruộng"},
    {"ChaSau75", "  Sau 30-04-1975", kCha, "Công nhân"},
    {"MeQuocTich", "  Quốc tịch: ", kMe, "Lào"},
    {"MeDanToc", "-Dân tộc:    ", kMe, "Tày"},
    {"MeTonGiao", "  Tôn giáo: ", kMe, "Phật giáo"},
    {"MeHKTT", "-Hộ khẩu thường trú: ", kMe, "Hương Trà"},
    {"MeTruoc75", "  Trước 30-04-1975", kMe, "Buôn bán"},
    {"MeSau75", "  Sau 30-04-1975", kMe, "Giáo viên"},
    {"VCQuocTich", "  Quốc tịch: ", kVC, "Pháp"},
    {"VCDanToc", "-Dân tộc:    ", kVC, "Nùng"},
    {"VCTonGiao", "  Tôn giáo: ", kVC, "Công giáo"},
    {"VCHKTT", "-Hộ khẩu thường trú: ", kVC, "Hải Châu"},
    {"VCSau75", "-Hoạt động kinh tế, chính trị, xã hội (làm gì, ở đâu?):", kVC, "Kỹ sư"},
    {"CacCon", "4. Con: (nếu có)", "4. Con: (nếu có)", "Không có"},
    {"ACE", "5. Họ tên, nghề nghiệp, nơi ở của anh chị em ruột:", "5. Họ tên, nghề nghiệp, nơi ở của anh chị em ruột:",
     "Nguyễn Văn Bình, sinh viên, Huế"},
};

// The statement the save sends for these values, written out by hand.
QString fullSave(const std::map<QString, QString>& values, bool complete = false) {
  QString s = "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='21001234'";
  for (size_t i = 0; i < kEditorFields.size(); ++i) {
    const QString name = kEditorFields[i].name;
    QString v = values.at(name);
    // The first three parameters have no blank before =, the rest have one: ,@HoLot=N'Nguyễn Văn'
    // but ,@NoiSinh =N''. Quotes are doubled; values.at() throws on a field left out of the map.
    s += ",@" + name + (i < 3 ? "=N'" : " =N'") + v.replace("'", "''") + "'";
  }
  // Completing appends ,@SVXN =1 after every field.
  return complete ? s + ",@SVXN =1" : s;
}

// The form's widgets in the order its layouts hold them: a control's caption
// is the label just before it; its section is the last family heading before.
void formOrder(QLayout* layout, QList<QWidget*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    // A nested layout is walked in place, so the list follows the form's reading order.
    if (item->layout()) formOrder(item->layout(), out);
    QWidget* w = item->widget();
    // Only labels and inputs are kept, so the item before a box is its caption label when it has
    // one.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QComboBox*>(w))
      out << w;
  }
}

struct EditorTest : ProfileTabTest {
  TFHSSV_ChiTiet* ed = nullptr;
  EditorTest() {
    // Lookup tables for the combo boxes; the district query with a WHERE clause is what picking
    // province 48 sends.
    svc.answer("Select * From cbDanToc",
               makeResult({"madantoc", "t_dantoc"}, {{txt("01"), txt("Kinh")}, {txt("02"), txt("Tày")}}));
    svc.answer("Select * From cbtgiao", makeResult({"matgiao", "t_tgiao"}, {{txt("00"), txt("Không")}}));
    svc.answer("Select * From Tinh",
               makeResult({"MaTinh", "TenTinh"}, {{txt("46"), txt("Thừa Thiên Huế")}, {txt("48"), txt("Đà Nẵng")}}));
    svc.answer("Select * From Huyen",
               makeResult({"MaTinh", "MaHuyen", "TenHuyen"},
                          {{txt("46"), txt("46001"), txt("TP Huế")}, {txt("48"), txt("48001"), txt("Hải Châu")}}));
    svc.answer("Select * From Huyen where MaTinh='48'",
               makeResult({"MaTinh", "MaHuyen", "TenHuyen"}, {{txt("48"), txt("48001"), txt("Hải Châu")}}));
    svc.answer("Select * From ThongBao where ID=1", oneRow({"ID", "ThongBao"}, {num(1), txt("Thông báo")}));
  }
  // The record with every field of the editor at its table value.
  std::map<QString, QString> fullRecord() {
    // The base columns, then one column per editor field at its table value; the returned map
    // holds the values the save should send.
    std::vector<std::string> names = {"MaSV", "HoTen", "Pass", "NLTA", "SVXN", "Hinh", "NgayDKTamTru"};
    Row row = {txt("21001234"), txt("Nguyễn Văn An"), txt("HASH(Abc@12345)"), num(0), num(0), num(0), dt(2023, 9, 5)};
    std::map<QString, QString> values;
    for (const EditorField& f : kEditorFields) {
      names.push_back(f.name);
      row.push_back(txt(f.value));
      values[f.name] = QString::fromUtf8(f.value);
    }
    svc.answer(kRecord, makeResult(names, {row}));
    return values;
  }
  void open() {
    signInProfile();
    tab->HSSV_ChiTiet->click();
    ed = tab->editor();
    ASSERT_NE(ed, nullptr);
  }
};

TEST_F(EditorTest, SaveSendsEveryFieldAndCompletingLocksTheForm) {
  std::map<QString, QString> values = fullRecord();
  open();
  // Every field: its own box, filled from its own column, under its caption
  // and family heading.
  ed->Scroll->widget()->layout()->activate();
  QList<QWidget*> order;
  formOrder(ed->Scroll->widget()->layout(), order);
  const QStringList headings = {kCha, kMe, kVC, "4. Con: (nếu có)",
                                "5. Họ tên, nghề nghiệp, nơi ở của anh chị em ruột:"};
  for (const EditorField& f : kEditorFields) {
    SCOPED_TRACE(f.name);
    QWidget* box = ed->control(f.name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QString("E") + f.name);
    EXPECT_EQ(ed->value(f.name), QString::fromUtf8(f.value));
    const qsizetype at = order.indexOf(box);
    // Above zero so a caption can stand before the box.
    ASSERT_GT(at, 0);
    auto* caption = qobject_cast<QLabel*>(order[at - 1]);
    const QString shown = caption ? caption->text() : QString();
    EXPECT_EQ(shown, QString::fromUtf8(f.caption)) << qPrintable(shown);
    QString section;
    for (qsizetype i = 0; i < at; ++i)
      if (auto* l = qobject_cast<QLabel*>(order[i]); l && headings.contains(l->text())) section = l->text();
    EXPECT_EQ(section, QString::fromUtf8(f.section)) << qPrintable(section);
  }
  EXPECT_EQ(ed->ENgaySinh->text(), "05/09/2004");
  QStringList digits;
  for (QLineEdit* e : ed->ENgaySinhBoxes) digits << e->text();
  // The birth date is split into six one-digit boxes, day, month and the year's last two digits:
  // 05/09/2004 gives 0 5 0 9 0 4.
  EXPECT_EQ(digits, QStringList({"0", "5", "0", "9", "0", "4"}));
  QStringList cmnd;
  for (QLineEdit* e : ed->ESoCMNDBoxes) cmnd << e->text();
  // Twelve boxes for the ID number; nine digits fill the first nine and leave three empty.
  EXPECT_EQ(cmnd, QStringList({"1", "9", "1", "2", "3", "4", "5", "6", "7", "", "", ""}));
  EXPECT_EQ(ed->value("DanToc"), "01");
  EXPECT_EQ(ed->value("HKHuyen"), "46001");
  EXPECT_TRUE(ed->ELuu->isEnabled());
  EXPECT_FALSE(ed->CXacNhan->isChecked());

  ed->setValue("HoTenMe", "Lê Thị O'Hoa");
  std::map<QString, QString> typed = values;
  typed["HoTenMe"] = "Lê Thị O'Hoa";
  // Built from the boxes, not the record: the changed mother's name appears with its quote
  // doubled.
  const QString open = ed->saveStatement();
  EXPECT_EQ(open, fullSave(typed));
  // Sixty-five ,@ separators, one per field, and no status parameter while the box is unchecked.
  EXPECT_EQ(open.count(",@"), 65);
  EXPECT_TRUE(open.contains(",@HoTenMe =N'Lê Thị O''Hoa'"));
  EXPECT_TRUE(open.contains(",@NgaySinh=N'05/09/2004',@NoiSinh =N''"));
  EXPECT_FALSE(open.contains("@SVXN"));

  // Each of the three save paths sends what is typed, then reads the record again.
  ed->setValue("HoTenMe", values["HoTenMe"]);
  for (const char* path : {"ELuu", "ELuu2", "PanelLuu"}) {
    SCOPED_TRACE(path);
    typed = values;
    // Each path gives Tel its own value so the statement differs and meets the answer registered
    // for it.
    typed["Tel"] = QString("0905 ") + path;
    ed->setValue("Tel", typed["Tel"]);
    svc.answer(fullSave(typed), oneRow({"Err"}, {num(0)}));
    svc.clearCalls();
    ed->findChild<QPushButton*>(path)->click();
    EXPECT_EQ(sent().value(0), "Open: " + fullSave(typed));
    EXPECT_EQ(svc.countStatement(kRecord), 1);
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join("\n"));
  }

  // A failed save keeps what was typed and says why; the record is not read again.
  ed->setValue("NoiSinh", "Huế");
  // Fails exactly the statement the editor now builds.
  svc.failOn(ed->saveStatement(), "Lý lịch đã được xác nhận, không được sửa nữa.");
  svc.clearCalls();
  ed->ELuu->click();
  EXPECT_EQ(errors(), QStringList({"USP_HSSV_UpDate_Client: Lý lịch đã được xác nhận, không được sửa nữa."}));
  EXPECT_EQ(ed->value("NoiSinh"), "Huế");
  EXPECT_EQ(svc.countStatement(kRecord), 0);
  svc.clearFailures();
  dialogs.clear();

  // Province picked: the districts of that province only.
  ed->ETinh->setCurrentIndex(ed->ETinh->findData("48"));
  ed->provinceChanged();
  EXPECT_EQ(ed->EHuyen->count(), 1);

  ed->CXacNhan->setChecked(true);
  const QString complete = ed->saveStatement();
  EXPECT_TRUE(complete.endsWith(",@SVXN =1"));
  svc.answer(complete, oneRow({"Err"}, {num(0)}));
  // The reread after the save returns status 1, which locks the form: save and checkbox off,
  // inputs read-only.
  record(1, 1);  // the server now holds the completed profile
  svc.clearCalls();
  ed->findChild<QPushButton*>("ELuu2")->click();
  EXPECT_TRUE(errors().isEmpty());
  EXPECT_EQ(sent().value(0), "Open: " + complete);
  EXPECT_TRUE(sent().contains("Open: " + kRecord));
  EXPECT_FALSE(ed->ELuu->isEnabled());
  EXPECT_FALSE(ed->CXacNhan->isEnabled());
  EXPECT_TRUE(ed->CXacNhan->isChecked());
  EXPECT_TRUE(static_cast<QLineEdit*>(ed->control("HoLot"))->isReadOnly());
  EXPECT_TRUE(static_cast<QPlainTextEdit*>(ed->control("QTHTPT"))->isReadOnly());
  // Kept for a look by hand when asked.
  if (qEnvironmentVariableIsSet("QZV_KEEP_PROFILE_PDF")) {
    const QDir keep(qEnvironmentVariable("QZV_KEEP_PROFILE_PDF"));
    w->PageControl2->setCurrentWidget(w->TabThongTinSinhVien);
    w->resize(1100, 700);
    w->grab().save(keep.filePath("tab.png"));
    ed->grab().save(keep.filePath("editor.png"));
  }
}

TEST_F(EditorTest, ApprovedProfileOpensReadOnlyAndTheWheelScrollsByAFifth) {
  // Status 2 with Hinh 11 opens the form checked and locked, the top panel's save and the combo
  // boxes included.
  record(2, 11);
  open();
  EXPECT_TRUE(ed->CXacNhan->isChecked());
  EXPECT_FALSE(ed->CXacNhan->isEnabled());
  EXPECT_FALSE(ed->ELuu->isEnabled());
  EXPECT_FALSE(ed->FPanel_Top->BLuu->isEnabled());
  EXPECT_FALSE(ed->EDanToc->isEnabled());
  // One notch of the wheel scrolls the form by a fifth of it.
  ed->resize(1065, 740);
  QScrollBar* bar = ed->Scroll->verticalScrollBar();
  bar->setValue(100);
  // An angle delta of -120 is one notch downward.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(ed->Scroll->viewport(), &down);
  EXPECT_EQ(bar->value(), 124);
  ed->close();
  // Closing the editor hides its top panel too.
  EXPECT_FALSE(ed->FPanel_Top->isVisible());
}

TEST_F(EditorTest, InLLSVPrintsWhatIsTypedNotTheLastSave) {
  open();
  ed->setValue("HoTenCha", "Trần Văn Mới");
  ed->setValue("HKTT", "Phường An Cựu");
  ed->ENgaySinh->setText("07/10/2003");
  const QString pdf = dir.filePath("typed.pdf");
  bool printed = false;
  // Printing goes through onPrint; the test replaces it to write the PDF to a known path and note
  // success.
  ed->onPrint = [&](const ProfileRecord& r) { printed = saveProfilePdf(r, pdf); };
  ed->BInLLSV->click();
  ASSERT_TRUE(printed);
  EXPECT_TRUE(errors().isEmpty());
  QProcess text;
  // Needs pdftotext installed; the text must show the typed values and none of the stored ones.
  text.start("pdftotext", {pdf, "-"});
  ASSERT_TRUE(text.waitForFinished());
  const QString printedText = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(printedText.contains("Trần Văn Mới")) << qPrintable(printedText);
  EXPECT_TRUE(printedText.contains("Phường An Cựu"));
  EXPECT_TRUE(printedText.contains("07/10/2003"));
  EXPECT_FALSE(printedText.contains("Nguyễn Văn Ba"));
  EXPECT_FALSE(printedText.contains("05/09/2004"));
}

// A printed field: its page, the family heading it is printed under, the
// label it follows and the value (each its own).
struct PrintedField {
  int page;
  const char* section;
  const char* label;
  // The key in the record's values that the printed value is stored under.
  const char* column;
  const char* value;
};
// Cover fields on page 1, the student on page 2, family on page 3, children and siblings on page
// 4. Some labels start with the previous value, 8.0 and 8.25, because the raw text puts them on
// one line.
const std::vector<PrintedField> kPrinted = {
    {1, "", "HỌ VÀ TÊN: ", "HoTen", "Nguyễn Văn An"},
    {1, "", "Ngày, tháng, năm sinh: ", "NgaySinh", "05/09/2004"},
    {1, "", "Hộ khẩu thường trú: ", "HKTT", "Phường Phú Hội, TP Huế"},
    {1, "", "Khi cần báo tin cho ai? ở đâu? ", "DiaChi", "Mẹ, 12 Hùng Vương"},
    {1, "", "Điện thoại liên hệ: ", "Tel", "0905123456"},
    {2, "", "- Họ và tên: ", "HoTen", "Nguyễn Văn An"},
    {2, "", "- Ngày tháng và năm sinh (ghi 2 số cuối): ", "NgaySinh", "05/09/2004"},
    {2, "", "- Dân tộc (DT Kinh ghi 1, DT khác ghi 0)", "TenDanToc", "Kinh"},
    {2, "", "- Tôn giáo: ", "TenTonGiao", "Phật giáo"},
    {2, "", "- Đối tượng dự thi: ", "DoiTuong", "06"},
    {2, "", "- Số báo danh: ", "SoBaoDanh", "DHK012345"},
    {2, "", "- Hộ khẩu thường trú: ", "HKTT", "Phường Phú Hội, TP Huế"},
    {2, "", "- Ngành học: ", "NganhHoc", "Kinh tế"},
    {2, "", "- Điểm thi tuyển sinh: Tổng điểm: ", "DiemTSTC", "24.5"},
    {2, "", "(Môn 1: ", "DiemTS1", "8.0"},
    {2, "", "8.0 Môn 2: ", "DiemTS2", "8.25"},
    {2, "", "8.25  Môn 3: ", "DiemTS3", "7.75"},
    {2, "", "- Điểm thưởng (nếu có): ", "DiemTS4", "0.5"},
    {2, "", "- Lý do để được tuyển thẳng và được thưởng điểm:", "LyDoTTCD", "Giải Ba quốc gia"},
    {2, "", "* Xếp loại về học tập: ", "XL12HocTap", "Giỏi"},
    {2, "", "* Xếp loại về hạnh kiểm: ", "XL12HanhKiem", "Tốt"},
    {2, "", "* Xếp loại tốt nghiệp: ", "XL12TotNghiep", "Khá"},
    {2, "", "- Ngày vào Đoàn TNCSHCM: ", "NgayVaoDoan", "26/03/2019"},
    {2, "", "- Ngày vào Đảng CSVN: ", "NgayVaoDang", "03/02/2023"},
    {2, "", "-Mã số sinh viên: ", "MaSV", "21001234"},
    {2, "", "- Khen thưởng, kỷ luật: ", "XL12KTKL", "Học sinh tiêu biểu"},
    {2, "", "danh hiệu nghề nghiệp, bậc lương). ", "QTHTPT", "2019-2022: THPT Quốc Học Huế"},
    {3, "1. Cha:", "- Họ và tên: ", "HoTenCha", "Nguyễn Văn Ba"},
    {3, "1. Cha:", "Quốc tịch: ", "ChaQuocTich", "Hoa Kỳ"},
    {3, "1. Cha:", "- Dân tộc: ", "ChaDanToc", "Hoa"},
    {3, "1. Cha:", "Tôn giáo: ", "ChaTonGiao", "Không"},
    {3, "1. Cha:", "- Hộ khẩu thường trú: ", "ChaHKTT", "Phú Vang"},
    {3, "1. Cha:", "Trước 30-4-1975:", "ChaTruoc75", "Làm ruộng"},
    {3, "1. Cha:", "Từ 30-4-1975 đến nay:", "ChaSau75", "Công nhân"},
    {3, "2. Mẹ:", "- Họ và tên: ", "HoTenMe", "Lê Thị Hoa"},
    {3, "2. Mẹ:", "Quốc tịch: ", "MeQuocTich", "Lào"},
    {3, "2. Mẹ:", "- Dân tộc: ", "MeDanToc", "Tày"},
    {3, "2. Mẹ:", "Tôn giáo: ", "MeTonGiao", "Phật giáo"},
    {3, "2. Mẹ:", "- Hộ khẩu thường trú: ", "MeHKTT", "Hương Trà"},
    {3, "2. Mẹ:", "Trước 30-4-1975:", "MeTruoc75", "Buôn bán"},
    {3, "2. Mẹ:", "Từ 30-4-1975 đến nay:", "MeSau75", "Giáo viên"},
    {3, "3. Vợ hoặc chồng:", "- Họ và tên: ", "HoTenVC", "Trần Thị Mai"},
    {3, "3. Vợ hoặc chồng:", "Quốc tịch: ", "VCQuocTich", "Pháp"},
    {3, "3. Vợ hoặc chồng:", "- Dân tộc: ", "VCDanToc", "Nùng"},
    {3, "3. Vợ hoặc chồng:", "Tôn giáo: ", "VCTonGiao", "Công giáo"},
    {3, "3. Vợ hoặc chồng:", "- Hộ khẩu thường trú: ", "VCHKTT", "Hải Châu"},
    {3, "3. Vợ hoặc chồng:", "(làm gì, ở đâu?): ", "VCSau75", "Kỹ sư"},
    {4, "", "4. Các con (nếu có):", "CacCon", "Không có"},
    {4, "", "5. Họ và tên, nghề nghiệp, nơi ở của anh chị em ruột:", "ACE", "Nguyễn Văn Bình, sinh viên, Huế"},
};

// One page's text as drawn, its blanks and line breaks made single blanks.
QString pageText(const QString& pdf, int page) {
  QProcess text;
  // -raw keeps content-stream order and one page is read at a time; simplified() collapses blanks
  // and breaks so label and value compare as one run.
  text.start("pdftotext", {"-raw", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  text.waitForFinished();
  return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

TEST(ProfileReport, FourA4PagesWithTheNameAndThePhoto) {
  WithGuiApp app;
  QTemporaryDir dir;
  ProfileRecord r;
  // The ID number is not among the printed checks, so it is added on its own.
  r.values = {{"SoCMND", "191234567"}};
  // HoTen, NgaySinh and HKTT appear twice with equal values, so inserting them again changes
  // nothing.
  for (const PrintedField& f : kPrinted) r.values.insert(f.column, QString::fromUtf8(f.value));
  QImage photo(300, 400, QImage::Format_RGB32);
  photo.fill(QColor(20, 60, 200));
  r.photoPath = dir.filePath("HinhTam.bmp");
  ASSERT_TRUE(photo.save(r.photoPath, "BMP"));
  const QString pdf = dir.filePath("llsv.pdf");
  ASSERT_TRUE(saveProfilePdf(r, pdf));

  const QString prefix = dir.filePath("page");
  // Renders each page at 40 dpi as a page-N PNG; four files mean four pages.
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "40", "-png", pdf, prefix}), 0);
  const QStringList pages = QDir(dir.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(pages.size(), 4);
  // The name on the cover; the photo (blue) at the top left of page 2.
  QProcess text;
  text.start("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished());
  EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("HỌ VÀ TÊN: Nguyễn Văn An"));
  // Every field on its page, after its own label, under its own heading.
  const QStringList sections = {"1. Cha:", "2. Mẹ:", "3. Vợ hoặc chồng:"};
  QStringList texts;
  for (int page = 1; page <= 4; ++page) texts << pageText(pdf, page);
  for (const PrintedField& f : kPrinted) {
    SCOPED_TRACE(f.column);
    QString text = texts[f.page - 1];
    // Under a heading only the text from that heading to the next is searched, so the father's
    // Quốc tịch cannot match the mother's.
    if (*f.section) {
      const qsizetype from = text.indexOf(QString::fromUtf8(f.section));
      const qsizetype next = sections.indexOf(QString::fromUtf8(f.section)) + 1;
      // The last heading runs to the end of the page.
      const qsizetype to = next < sections.size() ? text.indexOf(sections[next]) : text.size();
      ASSERT_GE(from, 0) << qPrintable(text);
      text = text.mid(from, to - from);
    }
    // Label and value are simplified together, as the page text was.
    const QString printed = (QString::fromUtf8(f.label) + QString::fromUtf8(f.value)).simplified();
    EXPECT_TRUE(text.contains(printed)) << qPrintable(printed) << "\n" << qPrintable(text);
  }
  QImage page2(dir.filePath(pages[1]));
  int blue = 0;
  // Counts pixels with blue above 150 and red below 80 in the left third and top quarter of page
  // 2; the fill colour (20, 60, 200) passes both tests.
  for (int y = 0; y < page2.height() / 4; ++y)
    for (int x = 0; x < page2.width() / 3; ++x)
      if (page2.pixelColor(x, y).blue() > 150 && page2.pixelColor(x, y).red() < 80) ++blue;
  EXPECT_GT(blue, 100);
  // Kept for a look by hand when asked.
  if (qEnvironmentVariableIsSet("QZV_KEEP_PROFILE_PDF")) {
    QDir().mkpath(qEnvironmentVariable("QZV_KEEP_PROFILE_PDF"));
    QFile::copy(pdf, QDir(qEnvironmentVariable("QZV_KEEP_PROFILE_PDF")).filePath("llsv.pdf"));
    for (const QString& p : pages)
      QFile::copy(dir.filePath(p), QDir(qEnvironmentVariable("QZV_KEEP_PROFILE_PDF")).filePath(p));
  }
}

}  // namespace
}  // namespace qzv::client::testing
