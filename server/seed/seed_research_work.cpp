// The first demo account's proposals and projects in every state, so that
// the proposal and acceptance tabs show each lock rule: a proposal open,
// one marked done, one approved and waiting for its project; projects
// in progress, done, approved (with its final report) and past their
// deadline. The fourth demo account and a lecturer take part in each.
#include <string>

#include "server/seed/bulk_insert.h"
#include "server/seed/values.h"
#include "server/seed/world.h"
#include "server/store/stored_file.h"

namespace qzv::seed {

using namespace values;

namespace {

// Joins the prefix, a zero-padded 4-digit year and a 4-digit number; for example, n = 101 gives
// "DK" + year + "0101". The buffer of 32 holds any short prefix.
std::string code(const char* prefix, int year, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%04d%04d", prefix, year, n);
  return buf;
}

// The bind marker is "$1" for Postgres and "?" otherwise. When no SinhVien row matches, the code
// itself is returned, so the callers always get a non-empty label.
std::string fullName(World& w, const std::string& maSV) {
  ResultSet r = w.c.query(std::string("SELECT \"HoLot\", \"Ten\" FROM \"SinhVien\" WHERE \"MaSV\" = ") +
                              (w.c.dialect() == store::Dialect::Postgres ? "$1" : "?"),
                          {Value::text(maSV)});
  if (r.rows.empty()) return maSV;
  return r.rows[0][0].asText() + " " + r.rows[0][1].asText();
}

// The newest notice and the one before it (registrations answer one).
std::pair<std::string, std::string> notices(World& w) {
  // Newest by NgayCuoi first. With a single notice, older repeats current; with none, both are
  // empty. After seedResearch, the older one is last year's notice.
  ResultSet r = w.c.query("SELECT \"ThongBaoID\" FROM \"KHThongBao\" ORDER BY \"NgayCuoi\" DESC");
  std::string current = r.rows.empty() ? "" : r.rows[0][0].asText();
  std::string older = r.rows.size() > 1 ? r.rows[1][0].asText() : current;
  return {current, older};
}

// A one-page PDF, the final report of the approved project.
std::string reportPdf(const std::string& title) {
  // Builds five objects: catalog, page tree, one 595×842 page, the content stream, and a Helvetica
  // font. /Length is the stream text's byte count, so it must be computed after the title is
  // inserted.
  std::string text = "BT /F1 14 Tf 72 760 Td (Bao cao tong ket de tai " + title + ") Tj ET";
  std::string objs[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                        "/Resources << /Font << /F1 5 0 R >> >> >>",
                        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (int i = 0; i < 5; ++i) {
    // Each offset is the byte position where "N 0 obj" starts, recorded before the object is
    // appended; the xref table needs these positions.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // The table holds six entries, the free entry 0 plus objects 1–5. Each is a fixed 20-byte line,
  // which fits the 24-byte buffer together with its NUL.
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  // startxref gives the byte offset of the "xref" keyword captured before the table was written.
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

// This needs at least four students and a row in KHThongBao, so it does nothing unless notices
// have been seeded. Case IDs 101–107 stay clear of IDs 1–5 used by seedResearch.
void seedResearchWork(World& w) {
  if (w.students.size() < 4) return;
  const std::string olderNotice = notices(w).second;
  if (olderNotice.empty()) return;
  const DateTime& today = w.cal.today;
  const int year = today.year;
  const Student& a = w.students[0];
  const Student& d = w.students[3];
  const std::string leader = fullName(w, a.maSV);
  const std::string adviser = w.faculty("CNTT").lecturers.front();

  struct Case {
    int n;
    const char* title;
    const char* english;
    bool older;  // last year's work
    bool tmXong, tmApproved;
    int project;  // 0 none, 1 done, 2 approved, 3 past deadline, 4 in progress
  };
  // There is one row per state. 101 is a proposal open, 102 is one marked done, and 103 is
  // approved with no project. 104–107 carry projects: done, approved, past deadline and in
  // progress. Only 105 and 106 are last year's.
  const Case cases[] = {
      {101, "Chatbot hỗ trợ tư vấn tuyển sinh", "", false, false, false, 0},
      {102, "Ứng dụng di động tra cứu lịch học", "", false, true, false, 0},
      {103, "Phân tích cảm xúc bình luận của sinh viên về học phần", "", false, true, true, 0},
      {104, "Hệ thống gợi ý tài liệu thư viện", "Library material recommender system", false, true, true, 1},
      {105, "Đánh giá chất lượng nước sinh hoạt khu ký túc xá", "Assessing tap water quality in the dormitories",
       true, true, true, 2},
      {106, "Khảo sát thói quen đọc sách của sinh viên", "A survey of students' reading habits", true, true, true, 3},
      {107, "Bản đồ số khuôn viên trường", "A digital campus map", false, true, true, 4},
  };

  BulkInsert dk(w.c, "KHDangKy",
                {"ID", "DangKyID", "MaSV", "ThongBaoID", "DanhMucID", "TenDeTai", "Loai", "ChuNhiem", "NgayInsert",
                 "Xong", "DonViDuyet", "TruongDuyet", "KinhPhiTong", "KinhPhiNN", "KinhPhiKhac", "MucTieu", "NoiDung",
                 "SanPhamKhoaHoc", "SanPhamDaoTao", "ThoiGian", "BatDau", "KetThuc", "LoaiHinhID", "LinhVucID",
                 "NguoiHD"});
  BulkInsert tm(w.c, "KHThuyetMinh",
                {"ID", "ThuyetMinhID", "DangKyID", "MaSV", "DanhMucID", "TenDeTai", "ChuNhiem", "NgayInsert", "Xong",
                 "DonViDuyet", "TruongDuyet", "SoTiet", "ThoiGian", "BatDau", "KetThuc", "KinhPhiTong", "KinhPhiNN",
                 "KinhPhiKhac", "LoaiHinhID", "LinhVucID", "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao",
                 "MaDV", "NguoiHD"});
  BulkInsert dt(w.c, "KHDeTaiCS",
                {"ID", "DeTaiID", "ThuyetMinhID", "MaSV", "DanhMucID", "TenDeTai", "EnglishTitle", "MaSo", "ChuNhiem",
                 "NgayInsert", "Xong", "DonViDuyet", "TruongDuyet", "SoTiet", "NamTinhGio", "ThoiGian", "BatDau",
                 "KetThuc", "TienDo", "GiaHan", "NghiemThu", "KinhPhiTong", "KinhPhiNN", "KinhPhiKhac", "LoaiHinhID",
                 "LinhVucID", "MucTieu", "NoiDung", "SanPhamKhoaHoc", "SanPhamDaoTao", "TomTat", "Summary", "ThamGia",
                 "MaDV", "TenFile"});
  BulkInsert tg(w.c, "KHThamGia", {"MaThamGia", "MaNguoi", "LaSinhVien", "STT", "SoTiet"});
  BulkInsert sf(w.c, "StoredFile", {"Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert", "MaSVInsert"});

  const std::string members = leader + " (Chủ nhiệm), " + fullName(w, d.maSV) + " (Thành viên)";
  for (const Case& c : cases) {
    // Last year's cases end on 30 November of that year, which is already past. Current cases end
    // on 28 February of next year; case 106 therefore reads as past its deadline while 107 does
    // not.
    const int y = c.older ? year - 1 : year;
    const DateTime start{y, 3, 1}, end = c.older ? DateTime{y, 11, 30} : DateTime{year + 1, 2, 28};
    const std::string dkID = code("DK", y, c.n), tmID = code("TM", y, c.n), dtID = code("DT", y, c.n);
    const std::string aims = "Xây dựng giải pháp cho đề tài: " + std::string(c.title);
    // Every one answers last year's notice: the current notice's registrations
    // stay the student's own to make (the server allows a few per notice).
    const DateTime registered{year - 1, 2, 10 + c.n % 10, 9, 0};
    // Every registration is Xong and DonViDuyet; TruongDuyet is set only for last year's cases.
    // The budget is 12,000,000 = 10,000,000 + 2,000,000.
    dk.add({I(c.n), T(dkID), T(a.maSV), T(olderNotice), T("KH00000"), T(c.title), T("Sinh viên"),
            T(a.maSV), D(registered), B(true), B(true), B(c.older), F(12000000), F(10000000), F(2000000), T(aims),
            T("Khảo sát hiện trạng, thiết kế, thử nghiệm và đánh giá."), T("01 báo cáo tổng kết, 01 bài báo"),
            T("01 khóa luận tốt nghiệp"), T("10 tháng"), D(start), D(end), T("2"), T("102"), T(adviser)});
    // TruongDuyet needs both approval and a last-year case, and SoTiet 50 is given only when
    // approved. A current case's NgayInsert is today - 20 + n%10 days; for example, 103 gives 17
    // days ago.
    tm.add({I(c.n), T(tmID), T(dkID), T(a.maSV), T("KH00000"), T(c.title), T(leader),
            D(c.older ? DateTime{y, 3, 1, 9, 0} : atTime(addDays(today, -20 + c.n % 10), 9, 0)), B(c.tmXong),
            B(c.tmApproved), B(c.tmApproved && c.older), c.tmApproved ? F(50) : N(), T("10 tháng"), D(start), D(end),
            F(12000000), F(10000000), F(2000000), T("2"), T("102"), T(aims),
            T("1. Tổng quan; 2. Phương pháp; 3. Thử nghiệm; 4. Đánh giá."), T("01 báo cáo, 01 phần mềm"),
            T("01 khóa luận"), T("CNTT"), T(adviser)});
    // The proposal key always gets the three participants; the project key gets them only when a
    // project row is written below.
    for (const std::string& key : {tmID, dtID}) {
      if (key == dtID && c.project == 0) continue;
      tg.add({T(key), T(a.maSV), B(true), I(1), F(30)});
      tg.add({T(key), T(d.maSV), B(true), I(2), F(20)});
      tg.add({T(key), T(adviser), B(false), I(4), N()});
    }
    if (c.project == 0) continue;
    const bool approved = c.project == 2;  // 3: its end lies in last year, past
    const std::string report = "BaoCao_" + dtID + ".pdf";
    // MaSo is "SV" plus dtID without "DT". Xong is set for project states 1 and 2, and both
    // approvals only for 2. Approved projects get NamTinhGio y + 1, NghiemThu 20 December y, and a
    // TenFile naming the report stored below.
    dt.add({I(c.n), T(dtID), T(tmID), T(a.maSV), T("KH00000"), T(c.title), T(c.english), T("SV" + dtID.substr(2)),
            T(leader), D(c.older ? DateTime{y, 4, 1, 9, 0} : atTime(addDays(today, -10), 9, 0)),
            B(c.project == 1 || approved), B(approved), B(approved), F(50), I(approved ? y + 1 : y), T("10 tháng"),
            D(start), D(end), D(DateTime{y, 8, 15}), N(), approved ? D(DateTime{y, 12, 20}) : N(), F(12000000),
            F(10000000), F(2000000), T("2"), T("102"), T(aims), T("1. Tổng quan; 2. Phương pháp; 3. Thử nghiệm."),
            T("01 báo cáo, 01 phần mềm"), T("01 khóa luận"),
            T("Đề tài " + std::string(c.title) + ": tổng quan, phương pháp và kết quả chính."),
            T("The project \"" + std::string(c.english) + "\": overview, method and main results."), T(members),
            T("CNTT"), approved ? T(report) : N()});
    if (approved) {
      // The report is stored with Loai 7 and Khoa set to the case number, e.g. "105". It is dated
      // 15 December y, five days before that project's NghiemThu, with the first student as
      // MaSVInsert.
      std::string pdf = reportPdf(dtID);
      sf.add({T(store::stored_file::kResearch), I(7), T(std::to_string(c.n)), T(report), Value::blob(pdf),
              I(static_cast<int64_t>(pdf.size())), D(DateTime{y, 12, 15, 10, 0}), T(a.maSV)});
    }
  }
  // Rows are buffered across the whole loop and written here; counts are read only after every
  // flush.
  dk.flush();
  tm.flush();
  dt.flush();
  tg.flush();
  sf.flush();
  w.rows += dk.count() + tm.count() + dt.count() + tg.count() + sf.count();
}

}  // namespace qzv::seed
