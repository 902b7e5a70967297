// Research notices, catalogue, fields, and the first demo account's work
// in every state: an open registration, one approved and carried on into a
// proposal and a project in progress, and one awaiting the faculty.
#include "server/seed/bulk_insert.h"
#include "server/seed/world.h"
#include "server/seed/values.h"
#include "server/store/stored_file.h"

namespace qzv::seed {

using namespace values;

void seedResearch(World& w) {
  const DateTime& today = w.cal.today;
  int year = today.year;
  // Two notices are written. This year's is "TB" + year + "01", with its NgayCuoi 30 days ahead at
  // 17:00 and a TenFile. Last year's is "TB" + (year - 1) + "01", with its NgayCuoi 300 days back
  // and no file (N()). Registrations below answer either of them by ThongBaoID.
  BulkInsert tb(w.c, "KHThongBao", {"ID", "ThongBaoID", "TieuDeTB", "NamTB", "NgayCuoi", "Loai", "TenFile"});
  tb.add({I(1), T("TB" + std::to_string(year) + "01"),
          T("Thông báo đăng ký đề tài NCKH sinh viên năm " + std::to_string(year)), I(year),
          D(atTime(addDays(today, 30), 17, 0)), I(1), T("ThongBao_NCKH_" + std::to_string(year) + ".rtf")});
  tb.add({I(2), T("TB" + std::to_string(year - 1) + "01"),
          T("Thông báo đăng ký đề tài NCKH sinh viên năm " + std::to_string(year - 1)), I(year - 1),
          D(atTime(addDays(today, -300), 17, 0)), I(1), N()});
  tb.flush();
  // Only this year's notice has a file. Its TenFile matches row 1's name, and Khoa holds that
  // row's ID "1", the same Khoa-holds-owner-ID pattern the forms, guides and registration file use
  // below.
  BulkInsert sf(w.c, "StoredFile", {"Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert"});
  // The body is a minimal RTF document, and KichThuoc stores its byte length so the size column
  // always agrees with Data.
  std::string notice = "{\\rtf1\\ansi Thong bao dang ky de tai NCKH sinh vien.\\par}";
  sf.add({T(store::stored_file::kResearch), I(3), T("1"), T("ThongBao_NCKH_" + std::to_string(year) + ".rtf"), Value::blob(notice),
          I(static_cast<int64_t>(notice.size())), D(atTime(today, 8, 0))});
  sf.flush();

  // KH00 is the student-topic section the registration tab asks for.
  const char* sections[][3] = {{"KH00", "Đề tài nghiên cứu khoa học sinh viên", "1"},
                               {"KH01", "Bài báo khoa học", "2"},
                               {"KH02", "Báo cáo hội thảo", "2"}};
  // Sections are inserted before KHDanhMuc so each item's Phan refers to an existing section; Loai
  // is parsed from the table's third text column with std::stoi ("1" or "2").
  BulkInsert phan(w.c, "KHDanhMucPhan", {"Phan", "TenDM", "Loai"});
  for (const auto& p : sections) phan.add({T(p[0]), T(p[1]), I(std::stoi(p[2]))});
  phan.flush();
  // TenDM copies the section name from sections[...][1] rather than retyping it, so items and
  // sections never disagree. KH00000 is the item every registration, proposal and project below
  // points at.
  BulkInsert dm(w.c, "KHDanhMuc", {"DanhMucID", "Phan", "NoiDung", "GioChuan", "DVT", "TenDM", "Muc"});
  dm.add({T("KH00000"), T("KH00"), T("Đề tài NCKH sinh viên cấp Khoa"), F(50), T("Đề tài"), T(sections[0][1]), T("1")});
  dm.add({T("KH00001"), T("KH00"), T("Đề tài NCKH sinh viên cấp Trường"), F(100), T("Đề tài"), T(sections[0][1]), T("2")});
  dm.add({T("KH01001"), T("KH01"), T("Bài báo đăng tạp chí trong nước"), F(150), T("Bài"), T(sections[1][1]), T("1")});
  dm.add({T("KH01002"), T("KH01"), T("Bài báo đăng tạp chí quốc tế"), F(300), T("Bài"), T(sections[1][1]), T("2")});
  dm.add({T("KH02001"), T("KH02"), T("Báo cáo tại hội thảo cấp Trường"), F(40), T("Báo cáo"), T(sections[2][1]), T("1")});
  dm.flush();
  // Nine fields in all; only "102" and "502" are referenced by the registrations, proposal and
  // project seeded further down.
  BulkInsert lv(w.c, "KHLinhVuc", {"LinhVucID", "LinhVuc1", "TenLinhVuc"});
  const char* fields[][3] = {{"101", "Khoa học tự nhiên", "Toán học"},
                             {"102", "Khoa học tự nhiên", "Khoa học máy tính và thông tin"},
                             {"103", "Khoa học tự nhiên", "Vật lý"},
                             {"201", "Khoa học kỹ thuật và công nghệ", "Kỹ thuật dân dụng"},
                             {"202", "Khoa học kỹ thuật và công nghệ", "Kỹ thuật điện, điện tử, viễn thông"},
                             {"203", "Khoa học kỹ thuật và công nghệ", "Kỹ thuật cơ khí"},
                             {"207", "Khoa học kỹ thuật và công nghệ", "Kỹ thuật môi trường"},
                             {"502", "Khoa học xã hội", "Kinh tế và kinh doanh"},
                             {"602", "Khoa học nhân văn", "Ngôn ngữ học và văn học"}};
  for (const auto& f : fields) lv.add({T(f[0]), T(f[1]), T(f[2])});
  lv.flush();
  // LoaiHinhID is text; every registration, proposal and project below uses "2".
  BulkInsert lh(w.c, "KHLoaiHinh", {"LoaiHinhID", "LoaiHinh"});
  lh.add({T("1"), T("Nghiên cứu cơ bản")});
  lh.add({T("2"), T("Nghiên cứu ứng dụng")});
  lh.add({T("3"), T("Nghiên cứu triển khai")});
  lh.flush();
  // STT values here are the roles KHThamGia rows use below: 1 for the leading student, 2 for the
  // second student, 4 for the adviser; 3 is not used.
  BulkInsert ltg(w.c, "KHLoaiThamGia", {"STT", "LoaiThamGia"});
  ltg.add({I(1), T("Chủ nhiệm")});
  ltg.add({I(2), T("Thành viên")});
  ltg.add({I(3), T("Thư ký")});
  ltg.add({I(4), T("Người hướng dẫn")});
  ltg.flush();
  // Form templates by code, and the regulation and guidance documents the
  // research window offers (QuiDinhFile numbers as the buttons ask).
  BulkInsert qt(w.c, "KHQuiTrinhBieuMau", {"ID", "TBBMID", "TenBieuMau", "TenFile"});
  // One StoredFile buffer serves both the forms loop and the guides loop through the stored
  // lambda, and is flushed only after qd, at the end of both.
  BulkInsert docs(w.c, "StoredFile", {"Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert"});
  // Captures docs and today by reference; every document gets today's date at 08:00 as NgayInsert
  // and its own byte length as KichThuoc.
  auto stored = [&](const char* nhom, int loai, const std::string& khoa, const std::string& name,
                    const std::string& data) {
    docs.add({T(nhom), I(loai), T(khoa), T(name), Value::blob(data), I(static_cast<int64_t>(data.size())),
              D(atTime(today, 8, 0))});
  };
  const char* forms[][3] = {{"BM02001", "Các biểu mẫu đề tài cơ sở", "BM02001_BieuMau.rtf"},
                            {"BM02003", "Mẫu 1b: Phiếu đăng ký đề tài", "BM02003_Mau1b.rtf"},
                            {"BM02008", "Mẫu 4b: Thuyết minh đề tài", "BM02008_Mau4b.rtf"},
                            {"BM02009", "Mẫu 4c: Dự toán kinh phí", "BM02009_Mau4c.rtf"},
                            {"BM02015", "Mẫu 9: Báo cáo tổng kết", "BM02015_Mau9.rtf"},
                            {"BM02019", "Mẫu 12: Biên bản nghiệm thu", "BM02019_Mau12.rtf"}};
  // The bound 6 must match the forms table. IDs run from 11 to 16; for example, i = 0 gives ID 11,
  // so its stored RTF file gets Khoa "11".
  for (int i = 0; i < 6; ++i) {
    const int id = 11 + i;
    qt.add({I(id), T(forms[i][0]), T(forms[i][1]), T(forms[i][2])});
    // The stored body is a one-line RTF carrying only the form code, e.g. BM02001, under Loai 1 of
    // the kResearch group.
    stored(store::stored_file::kResearch, 1, std::to_string(id), forms[i][2],
           std::string("{\\rtf1\\ansi ") + forms[i][0] + "\\par}");
  }
  qt.flush();
  BulkInsert qd(w.c, "QuiDinhFile", {"ID", "QuiDinhID", "TenFile", "YouTube", "TieuDe"});
  const char* guides[][3] = {{"2", "NghiQuyet41.rtf", "Nghị quyết 41 về nghiên cứu khoa học"},
                             {"4", "QD_PhanLoai_12_2008.rtf", "Quyết định phân loại lĩnh vực 12/2008"},
                             {"16", "HD_DangKy_NCKH.rtf", "Hướng dẫn đăng ký đề tài"},
                             {"17", "HD_ThuyetMinh_NCKH.rtf", "Hướng dẫn thuyết minh đề tài"},
                             {"18", "HD_NghiemThu_NCKH.rtf", "Hướng dẫn nhập nghiệm thu"},
                             {"12", "Video_DangKy_NCKH.mp4", "Video hướng dẫn đăng ký"},
                             {"13", "Video_ThuyetMinh_NCKH.mp4", "Video hướng dẫn thuyết minh"},
                             {"14", "Video_NghiemThu_NCKH.mp4", "Video hướng dẫn nghiệm thu"}};
  // ID and QuiDinhID both take the number in the first column, and YouTube stays null. Each guide
  // also gets a stored file under kRegulation/kRegulationFile, keyed by that same number as Khoa.
  for (const auto& g : guides) {
    qd.add({I(std::stoi(g[0])), I(std::stoi(g[0])), T(g[1]), N(), T(g[2])});
    stored(store::stored_file::kRegulation, store::stored_file::kRegulationFile, g[0], g[1],
           std::string("{\\rtf1\\ansi ") + g[1] + "\\par}");
  }
  // ID 20 is the only guide with a YouTube value, and no stored file is added for it.
  qd.add({I(20), I(20), T("HD_SuDung_NCKH.mp4"), T("https://www.youtube.com/@kelvora-nckh"),
          T("Hướng dẫn sử dụng phần mềm nghiên cứu khoa học")});
  qd.flush();
  docs.flush();
  // Counts are read after every buffer above has been flushed.
  w.rows += qt.count() + qd.count() + docs.count();

  w.rows += tb.count() + sf.count() + phan.count() + dm.count() + lv.count() + lh.count() + ltg.count();

  // students[3] is used below, so with fewer than four students only the notices and catalogue are
  // seeded.
  if (w.students.size() < 4) return;
  const Student& a = w.students[0];
  const Student& d = w.students[3];
  const std::string tbID = "TB" + std::to_string(year) + "01";
  // This lecturer is NguoiHD on every registration and proposal, and the STT 4 participant of the
  // proposal and project.
  std::string adviser = w.faculty("CNTT").lecturers.front();
  BulkInsert dk(w.c, "KHDangKy",
                {"ID", "DangKyID", "MaSV", "ThongBaoID", "DanhMucID", "TenDeTai", "Loai", "ChuNhiem", "NgayInsert",
                 "Xong", "DonViDuyet", "TruongDuyet", "KinhPhiTong", "KinhPhiNN", "KinhPhiKhac", "MucTieu", "NoiDung",
                 "SanPhamKhoaHoc", "SanPhamDaoTao", "ThoiGian", "BatDau", "KetThuc", "LoaiHinhID", "LinhVucID",
                 "NguoiHD", "TenFile"});
  // Every registration, the proposal and the project share this span, 1 March to 30 November of
  // the current year.
  DateTime start = DateTime{year, 3, 1}, end = DateTime{year, 11, 30};
  // All registrations use item KH00000, LoaiHinhID "2", and a budget of 10,000,000 split as
  // 8,000,000 + 2,000,000. ChuNhiem is the student's own code. NgayInsert is today - 20 + id days
  // at 09:00, e.g. id 1 is 19 days ago and id 5 is 15 days ago. Only id 1 gets a TenFile, which
  // matches the stored file below.
  auto reg = [&](int id, const std::string& code, const Student& s, const std::string& title, bool done, bool faculty,
                 bool uni, const char* field, const std::string& notice) {
    dk.add({I(id), T(code), T(s.maSV), T(notice), T("KH00000"), T(title), T("Sinh viên"), T(s.maSV),
            D(atTime(addDays(today, -20 + id), 9, 0)), B(done), B(faculty), B(uni), F(10000000), F(8000000),
            F(2000000), T("Xây dựng giải pháp cho " + title), T("Khảo sát, thiết kế, thử nghiệm và đánh giá."),
            T("01 báo cáo tổng kết, 01 bài báo"), T("01 khóa luận tốt nghiệp"), T("9 tháng"), D(start), D(end),
            T("2"), T(field), T(adviser), id == 1 ? T("DangKy_DK0001.rtf") : N()});
  };
  // Registration 1 has Xong, DonViDuyet and TruongDuyet all true, and is the one carried into the
  // proposal and project below. Registration 2 has all three false.
  reg(1, "DK" + std::to_string(year) + "0001", a, "Ứng dụng học máy dự báo kết quả học tập của sinh viên", true,
      true, true, "102", tbID);
  reg(2, "DK" + std::to_string(year) + "0002", a, "Hệ thống điểm danh bằng nhận dạng khuôn mặt", false, false, false,
      "102", tbID);
  // This registration belongs to the fourth student: Xong is set and neither approval flag is.
  reg(3, "DK" + std::to_string(year) + "0003", d, "Phân tích chi phí dịch vụ điện toán đám mây cho doanh nghiệp nhỏ",
      true, false, false, "502", tbID);
  // The first account's other states: done and awaiting the faculty, and
  // one left open under last year's notice, now expired.
  reg(4, "DK" + std::to_string(year) + "0004", a, "Khảo sát thói quen tự học của sinh viên năm nhất", true, false,
      false, "502", tbID);
  // Its DangKyID uses last year's number, and it answers last year's notice, whose NgayCuoi lies
  // 300 days back.
  reg(5, "DK" + std::to_string(year - 1) + "0005", a, "Thiết kế ứng dụng tra cứu thời khóa biểu trên di động", false,
      false, false, "102", "TB" + std::to_string(year - 1) + "01");
  dk.flush();
  BulkInsert dkf(w.c, "StoredFile", {"Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert"});
  const std::string regDoc = "{\\rtf1\\ansi Phieu dang ky de tai.\\par}";
  // Loai 4 and Khoa "1" tie this stored file to registration 1, whose TenFile is the same name.
  dkf.add({T(store::stored_file::kResearch), I(4), T("1"), T("DangKy_DK0001.rtf"), Value::blob(regDoc),
           I(static_cast<int64_t>(regDoc.size())), D(atTime(today, 8, 0))});
  dkf.flush();
  w.rows += dkf.count();
  BulkInsert tm(w.c, "KHThuyetMinh",
                {"ID", "ThuyetMinhID", "DangKyID", "MaSV", "DanhMucID", "TenDeTai", "ChuNhiem", "NgayInsert", "Xong",
                 "DonViDuyet", "TruongDuyet", "SoTiet", "ThoiGian", "BatDau", "KetThuc", "KinhPhiTong", "KinhPhiNN",
                 "KinhPhiKhac", "LoaiHinhID", "LinhVucID", "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao",
                 "MaDV", "NguoiHD"});
  // tmID links three tables. It is the proposal's ThuyetMinhID, the project's ThuyetMinhID below,
  // and a MaThamGia key; the proposal's DangKyID points back to registration 1.
  std::string tmID = "TM" + std::to_string(year) + "0001";
  // The proposal has all three flags true and was entered 10 days ago. SoTiet 50 equals KH00000's
  // GioChuan.
  tm.add({I(1), T(tmID), T("DK" + std::to_string(year) + "0001"), T(a.maSV), T("KH00000"),
          T("Ứng dụng học máy dự báo kết quả học tập của sinh viên"), T(a.maSV), D(atTime(addDays(today, -10), 9, 0)),
          B(true), B(true), B(true), F(50), T("9 tháng"), D(start), D(end), F(10000000), F(8000000), F(2000000),
          T("2"), T("102"), T("Dự báo sớm sinh viên có nguy cơ học vụ"), T("Thu thập dữ liệu, huấn luyện mô hình"),
          T("01 báo cáo, 01 phần mềm"), T("01 khóa luận"), T("CNTT"), T(adviser)});
  tm.flush();
  BulkInsert dt(w.c, "KHDeTaiCS",
                {"ID", "DeTaiID", "ThuyetMinhID", "MaSV", "DanhMucID", "TenDeTai", "EnglishTitle", "MaSo", "ChuNhiem",
                 "NgayInsert", "Xong", "DonViDuyet", "TruongDuyet", "SoTiet", "NamTinhGio", "ThoiGian", "BatDau",
                 "KetThuc", "TienDo", "KinhPhiTong", "KinhPhiNN", "KinhPhiKhac", "LoaiHinhID", "LinhVucID", "MucTieu",
                 "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao", "TomTat", "Summary", "ThamGia", "MaDV"});
  // The project was entered 5 days ago with Xong and both approvals false, so it is in progress;
  // TienDo is 15 July. ThamGia joins the two students' codes with ", ".
  dt.add({I(1), T("DT" + std::to_string(year) + "0001"), T(tmID), T(a.maSV), T("KH00000"),
          T("Ứng dụng học máy dự báo kết quả học tập của sinh viên"),
          T("Machine learning for predicting student academic performance"), T("SV" + std::to_string(year) + "-01"),
          T(a.maSV), D(atTime(addDays(today, -5), 9, 0)), B(false), B(false), B(false), F(50), I(year), T("9 tháng"),
          D(start), D(end), D(DateTime{year, 7, 15}), F(10000000), F(8000000), F(2000000), T("2"), T("102"),
          T("Dự báo sớm sinh viên có nguy cơ học vụ"), T("Thu thập dữ liệu, huấn luyện mô hình"),
          T("01 báo cáo, 01 phần mềm"), T("01 khóa luận"), T("Đề tài xây dựng mô hình dự báo kết quả học tập."),
          T("The project builds a model that predicts academic results."), T(a.maSV + ", " + d.maSV), T("CNTT")});
  dt.flush();
  BulkInsert tg(w.c, "KHThamGia", {"MaThamGia", "MaNguoi", "LaSinhVien", "STT", "SoTiet"});
  // The same three participants are added under both the proposal key and the project key. The
  // first student is STT 1 with SoTiet 30, the fourth is STT 2 with SoTiet 20, and the adviser is
  // STT 4 with LaSinhVien false and no SoTiet.
  for (const std::string& key : {tmID, "DT" + std::to_string(year) + "0001"}) {
    tg.add({T(key), T(a.maSV), B(true), I(1), F(30)});
    tg.add({T(key), T(d.maSV), B(true), I(2), F(20)});
    tg.add({T(key), T(adviser), B(false), I(4), N()});
  }
  tg.flush();
  w.rows += dk.count() + tm.count() + dt.count() + tg.count();
}

}  // namespace qzv::seed
