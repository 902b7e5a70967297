// Settings row, units, lecturers, rooms, code lists, notices, versions.
#include "server/seed/bulk_insert.h"
#include "server/seed/names.h"
#include "server/seed/world.h"
#include "server/seed/values.h"

namespace qzv::seed {

using namespace values;

namespace {


// Writes the single HeThong row (ID 1). All of its windows are placed relative to the calendar's
// today, so they are open when the demo runs.
void settings(World& w) {
  const Calendar& cal = w.cal;
  const DateTime& today = cal.today;
  // Registration runs from 7 days ago to 21 days ahead, in an early phase ending on day 14 and a
  // late phase from day 15. Each window is stored both as a DateTime and as display text in the S
  // columns.
  DateTime regStart = atTime(addDays(today, -7), 7, 30), regEnd = atTime(addDays(today, 21), 17, 0);
  DateTime regEarlyEnd = atTime(addDays(today, 14), 17, 0), regLateStart = atTime(addDays(today, 15), 7, 30);
  // Reexam registration runs from 3 days back to 14 ahead; summer registration from 5 days back to
  // 25 ahead.
  DateTime reStart = atTime(addDays(today, -3), 7, 30), reEnd = atTime(addDays(today, 14), 17, 0);
  DateTime heStart = atTime(addDays(today, -5), 7, 30), heEnd = atTime(addDays(today, 25), 17, 0);
  BulkInsert b(w.c, "HeThong",
               {"ID", "HocKy", "NamHoc1", "NamHoc2", "ThoiGianToiDa", "HocKyDangKy", "NamHocDangKy", "NamHocDangKy2",
                "BatDauDangKy", "KetThucDangKy", "BatDauDangKyS", "KetThucDangKy1S", "BatDauDangKy1S",
                "KetThucDangKyS", "BatDauDKThiLai", "KetThucDKThiLai", "BatDauDKThiLaiS", "KetThucDKThiLaiS",
                "ThiHocKy", "ThiNamHoc", "ThiNamHoc2", "ThiLaiThongBao", "LePhiThiLai", "NamHocHe", "NamHocHe2",
                "BatDauDangKyHe", "KetThucDangKyHe", "BatDauDangKyHeS", "KetThucDangKyHeS", "TinChiMax",
                "TinChiToiThieu", "TinChiToiDa", "DiemTBCTLGioiHan", "ReSetPassTG", "ResetPassHD",
                "ResetPassSoLanToiDa", "KyTuDacBiet", "MatKhauDoDaiToiThieu", "MailSoLanMoiGio", "TenTruong",
                "WebMail"});
  // Each academic year is written as its start year and start year + 1.
  b.add({I(1), I(cal.study.hocKy), I(cal.study.namHoc), I(cal.study.namHoc + 1), I(30), I(cal.registration.hocKy),
         I(cal.registration.namHoc), I(cal.registration.namHoc + 1), D(regStart), D(regEnd), T(displayDateTime(regStart)),
         T(displayDateTime(regEarlyEnd)), T(displayDateTime(regLateStart)), T(displayDateTime(regEnd)), D(reStart),
         D(reEnd), T(displayDateTime(reStart)), T(displayDateTime(reEnd)), I(cal.reexam.hocKy), I(cal.reexam.namHoc),
         I(cal.reexam.namHoc + 1),
         T("Sinh viên đăng ký thi lại trong thời gian quy định và nộp lệ phí tại Phòng Kế hoạch - Tài chính trước "
           "ngày thi ít nhất 3 ngày."),
         Value::real(50000), I(cal.summerYear), I(cal.summerYear + 1), D(heStart), D(heEnd),
         T(displayDateTime(heStart)), T(displayDateTime(heEnd)), I(12), I(14), I(25), Value::real(2.0), I(10),
         T("Bước 1: Nhập chính xác mã xác nhận hiển thị trên màn hình.\r\nBước 2: Bấm \"Send To Email\" để nhận mã "
           "OTP qua địa chỉ Email của sinh viên.\r\nBước 3: Nhập mã OTP trong thời gian hiệu lực rồi bấm OK, mật khẩu "
           "mới sẽ được gửi vào Email."),
         I(3), T("~ ! @ # $ % ^ & * ( ) _ + - = { } [ ] : ; < > ? , ."), I(8), I(5), T("Trường Đại học Kelvora"),
         T("https://outlook.office.com/mail/")});
  b.flush();
  w.rows += b.count();
}

// Writes faculties, lecturers and rooms, and records each of them in World so that later seeders
// can pick from them.
void units(World& w) {
  struct F {
    const char *ma, *ten;
  };
  const std::vector<F> list = {{"CNTT", "Khoa Công nghệ thông tin"}, {"KT", "Khoa Kinh tế"},
                               {"NN", "Khoa Ngoại ngữ"},             {"XD", "Khoa Xây dựng"},
                               {"DDT", "Khoa Điện - Điện tử"},       {"CK", "Khoa Cơ khí"},
                               {"MT", "Khoa Môi trường"},            {"KHCB", "Khoa Khoa học cơ bản"},
                               {"LLCT", "Khoa Lý luận chính trị"}};
  BulkInsert dv(w.c, "DonVi", {"MaDV", "TenDonVi", "LaKhoa", "EMail"});
  for (const auto& f : list) {
    // The code doubles as the short name. The lecturers list starts empty and is filled below.
    w.faculties.push_back({f.ma, f.ten, f.ma, {}});
    std::string mail = std::string(f.ma) + "@kelvora.edu.vn";
    // The mail local part is the lower-cased unit code; for example, CNTT gives cntt.
    for (auto& ch : mail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    dv.add({T(f.ma), T(f.ten), Value::boolean(true), T(mail)});
  }
  dv.flush();
  w.rows += dv.count();

  Random r = w.rng.fork(11);
  // There are at least four lecturers per faculty, or students/400 if that is higher: 4000
  // students give 10.
  int perFaculty = std::max(4, w.options.students / 400);
  // ThS. is listed three times out of five, so r.pick lands on it more often.
  static const std::vector<std::string> degrees = {"ThS.", "TS.", "PGS.TS.", "ThS.", "ThS."};
  BulkInsert cb(w.c, "CanBo", {"IDCB", "HoLot", "Ten", "MaDV", "HocVi", "EMail"});
  int n = 0;
  for (auto& f : w.faculties)
    for (int i = 0; i < perFaculty; ++i) {
      char id[16];
      // Lecturer IDs are numbered across all faculties, so with 4 per faculty the second faculty
      // starts at GV0005.
      std::snprintf(id, sizeof id, "GV%04d", ++n);
      PersonName p = randomPerson(r);
      f.lecturers.push_back(id);
      std::string mail = std::string(id) + "@kelvora.edu.vn";
      for (auto& ch : mail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      cb.add({T(id), T(p.hoLot), T(p.ten), T(f.maDV), T(r.pick(degrees)), T(mail)});
    }
  cb.flush();
  w.rows += cb.count();

  BulkInsert ph(w.c, "Phong", {"MaPhong", "TenPhong", "SucChua", "Khu"});
  // There are 5 blocks × 3 floors × 8 rooms = 120 rooms. A code is the block letter plus
  // floor*100+number, such as B203. Rooms 1 and 2 on each floor seat 120; the others seat 70.
  for (char khu : std::string("ABCDE"))
    for (int tang = 1; tang <= 3; ++tang)
      for (int so = 1; so <= 8; ++so) {
        std::string ma = std::string(1, khu) + std::to_string(tang * 100 + so);
        w.rooms.push_back(ma);
        ph.add({T(ma), T("Phòng " + ma), I(so <= 2 ? 120 : 70), T(std::string("Khu ") + khu)});
      }
  ph.flush();
  w.rows += ph.count();
}

void codeLists(World& w) {
  BulkInsert dt(w.c, "cbDanToc", {"madantoc", "t_dantoc"});
  for (const auto& [k, v] : ethnicGroups()) dt.add({T(k), T(v)});
  dt.flush();
  BulkInsert tg(w.c, "cbtgiao", {"matgiao", "t_tgiao"});
  for (const auto& [k, v] : religions()) tg.add({T(k), T(v)});
  tg.flush();
  BulkInsert tinh(w.c, "Tinh", {"MaTinh", "TenTinh"});
  BulkInsert huyen(w.c, "Huyen", {"MaHuyen", "TenHuyen", "MaTinh"});
  for (const auto& p : places()) tinh.add({T(p.maTinh), T(p.tenTinh)});
  tinh.flush();
  // Districts are written after the provinces are flushed, and each carries its province code.
  for (const auto& p : places())
    for (const auto& [k, v] : p.huyen) huyen.add({T(k), T(v), T(p.maTinh)});
  huyen.flush();
  w.rows += dt.count() + tg.count() + tinh.count() + huyen.count();

  BulkInsert tb(w.c, "ThongBao", {"ID", "TieuDe", "ThongBao"});
  // Notices use IDs 0 and 1.
  tb.add({I(0), T("Hướng dẫn đăng ký học phần"),
          T("HƯỚNG DẪN ĐĂNG KÝ HỌC PHẦN\r\n1. Đăng nhập bằng Mã sinh viên, ngày sinh và mật khẩu.\r\n2. Chọn học "
            "phần trong chương trình đào tạo, chọn lớp học phần còn chỗ rồi bấm \"Thêm\".\r\n3. Nhập đúng mã xác "
            "nhận để hoàn tất. Có thể hủy lớp học phần chưa bị khóa trong thời gian đăng ký.\r\nThời gian đăng ký: "
            "xem ở đầu màn hình. Mọi thắc mắc liên hệ Phòng Đào tạo.")});
  tb.add({I(1), T("Lý lịch sinh viên"),
          T("Sinh viên khai đầy đủ, chính xác lý lịch; sau khi đánh dấu \"Đã đầy đủ thông tin\" và lưu, sinh viên "
            "không được sửa lý lịch. Hình 4x6 và file PDF hồ sơ nộp trực tuyến trên hệ thống.")});
  tb.flush();
  BulkInsert ver(w.c, "ClientVersion", {"PhienBan", "DK", "KQ", "NgayInsert"});
  ver.add({T("V1.0.1.5"), I(1), T("Phiên bản hiện hành."), D(w.cal.today)});
  // The older client version carries a message naming the current one.
  ver.add({T("V1.0.1.4"), I(2), T("Đã có phiên bản mới V1.0.1.5, bấm \"Phiên bản mới\" để cập nhật."), D(w.cal.today)});
  ver.flush();
  w.rows += tb.count() + ver.count();
}

}  // namespace

// units must run before anything that looks up w.faculties, their lecturers or w.rooms.
void seedReference(World& w) {
  settings(w);
  units(w);
  codeLists(w);
}

}  // namespace qzv::seed
