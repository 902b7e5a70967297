// Stored files, regulations, programs, syllabi and the library.
#include <zlib.h>

#include <cstdio>
#include <set>
#include <stdexcept>

#include "server/seed/bulk_insert.h"
#include "server/seed/names.h"
#include "server/seed/world.h"
#include "server/seed/values.h"
#include "server/store/library_search.h"
#include "server/store/stored_file.h"

namespace qzv::seed {

using namespace values;

namespace {


// Packed file form: a zlib stream at level 9, window 15, memory level 8.
std::string pack(const std::string& bytes) {
  // The z_stream is value-initialised so that zalloc, zfree and opaque are null, which makes zlib
  // use its default allocator.
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("seed: zlib");
  // deflateBound gives the worst-case output size for these settings. This lets a single deflate
  // call with Z_FINISH complete in one buffer, which is then shrunk to total_out.
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // This is a one-shot call: all input and the whole output buffer are supplied at once, so any
  // result other than Z_STREAM_END means the stream did not finish.
  int rc = deflate(&z, Z_FINISH);
  // The stream's state is released before the result is checked, so both the success and the throw
  // paths free it. total_out is a plain field and stays readable afterwards.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("seed: zlib");
  out.resize(z.total_out);
  return out;
}

// A small RTF document: opens in any word processor, needs no library.
std::string rtf(const std::string& title, const std::string& body) {
  auto esc = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      uint32_t cp = c;
      int len = 1;
      // The lead byte sets the sequence length and its payload bits. For example, 'ế' is E1 BA BF:
      // E1 gives len 3 and cp 1, then the two continuation bytes add six bits each, giving 0x1EBF.
      if (c >= 0xF0) cp = c & 0x07, len = 4;
      else if (c >= 0xE0) cp = c & 0x0F, len = 3;
      else if (c >= 0xC0) cp = c & 0x1F, len = 2;
      // Continuation bytes are folded in but never read past the end of the string, so a truncated
      // sequence just yields fewer bits.
      for (int k = 1; k < len && i + static_cast<size_t>(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
      i += static_cast<size_t>(len);
      if (cp == '\\' || cp == '{' || cp == '}') out += '\\', out += static_cast<char>(cp);
      else if (cp == '\n') out += "\\par ";
      else if (cp < 0x80) out += static_cast<char>(cp);
      else out += "\\u" + std::to_string(static_cast<int16_t>(cp)) + "?";
    }
    return out;
  };
  // The header declares one font as f0. The title is bold at fs28 and the body at fs24, in
  // half-points, so 14 pt and 12 pt.
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs28\\b " + esc(title) + "\\b0\\par\\fs24 " +
         esc(body) + "\\par}";
}

// Writes the regulation list and the StoredFile blobs it points at, the research templates, the
// usage guide and one syllabus file.
void files(World& w) {
  // Every stored file here gets the same insert time, 08:00 on the calendar's today.
  const DateTime now = atTime(w.cal.today, 8, 0);
  BulkInsert qd(w.c, "QuiDinhFile", {"ID", "QuiDinhID", "TenFile", "YouTube", "TieuDe"});
  // Regulation rows 1 and 30 name RTF files that are stored below under keys "1574" and "30",
  // which are their QuiDinhID values. Rows 19 and 25 carry a video file name plus a YouTube link.
  qd.add({I(1), I(1574), T("QuyChe1574.rtf"), N(), T("Quy chế đào tạo trình độ đại học")});
  qd.add({I(19), I(19), T("HD_PM_QLKH.mp4"), T("https://www.youtube.com/@kelvora-qlkh"),
          T("Hướng dẫn phần mềm quản lý khoa học")});
  qd.add({I(25), I(25), T("SHCD2021.mp4"), T("https://www.youtube.com/@kelvora-shcd"),
          T("Sinh hoạt công dân đầu khóa")});
  qd.add({I(30), I(30), T("QuyDinhNCKH.rtf"), N(), T("Quy định nghiên cứu khoa học sinh viên")});
  qd.flush();

  BulkInsert sf(w.c, "StoredFile", {"Nhom", "Loai", "Khoa", "TenFile", "Data", "KichThuoc", "NgayInsert"});
  // file() appends one StoredFile row. KichThuoc is the length of the bytes actually stored, so
  // for packed files it is the compressed size.
  auto file = [&](const std::string& nhom, int loai, const std::string& khoa, const std::string& name,
                  const std::string& data) {
    sf.add({T(nhom), I(loai), T(khoa), T(name), Value::blob(data), I(static_cast<int64_t>(data.size())), D(now)});
  };
  // Regulation files are stored unpacked; programmes, syllabi and the usage guide below go through
  // pack().
  file(store::stored_file::kRegulation, store::stored_file::kRegulationFile, "1574", "QuyChe1574.rtf",
       rtf("QUY CHẾ ĐÀO TẠO TRÌNH ĐỘ ĐẠI HỌC",
           "Chương I. Những quy định chung\nĐiều 1. Phạm vi điều chỉnh và đối tượng áp dụng\nĐiều 2. Chương trình "
           "đào tạo và thời gian học tập\nChương II. Tổ chức đào tạo\nĐiều 9. Đăng ký học tập: sinh viên đăng ký "
           "các học phần trong thời gian quy định của mỗi học kỳ."));
  file(store::stored_file::kRegulation, store::stored_file::kRegulationFile, "30", "QuyDinhNCKH.rtf",
       rtf("QUY ĐỊNH NGHIÊN CỨU KHOA HỌC CỦA SINH VIÊN",
           "Sinh viên đăng ký đề tài theo thông báo, nộp thuyết minh và báo cáo đúng hạn."));
  // Each major gets one packed programme file, keyed by its major code with Loai 0.
  for (const auto& m : w.majors)
    file(store::stored_file::kProgramme, 0, m.maNganh, "CTDT_" + m.maNganh + ".rtf",
           pack(rtf("CHƯƠNG TRÌNH ĐÀO TẠO NGÀNH " + m.ten, "Tổng số tín chỉ và các học phần theo học kỳ.")));
  // Research templates (kind 1, keyed by template ID).
  const char* templates[][2] = {{"Mẫu đăng ký đề tài", "M01_DangKyDeTai.rtf"},
                                {"Mẫu thuyết minh đề tài", "M02_ThuyetMinh.rtf"},
                                {"Mẫu dự toán kinh phí", "M03_DuToanKinhPhi.rtf"},
                                {"Mẫu báo cáo tổng kết", "M04_BaoCaoTongKet.rtf"}};
  // Template IDs 1 to 4 serve both as KHBieuMau IDs and as the StoredFile keys, so each form row
  // can find its file by ID.
  BulkInsert bm(w.c, "KHBieuMau", {"ID", "TenBieuMau", "TenFile"});
  for (int i = 0; i < 4; ++i) {
    bm.add({I(i + 1), T(templates[i][0]), T(templates[i][1])});
    file(store::stored_file::kResearch, 1, std::to_string(i + 1), templates[i][1], rtf(templates[i][0], "Sinh viên điền đầy đủ các mục."));
  }
  bm.flush();
  BulkInsert pr(w.c, "Program", {"ID", "FileName", "NoiDung"});
  // The usage guide lives in the Program row itself, as a packed blob under ID 7, not in
  // StoredFile.
  pr.add({I(7), T("HuongDanSuDung.rtf"),
          Value::blob(pack(rtf("HƯỚNG DẪN SỬ DỤNG",
                               "1. Đăng nhập.\n2. Đăng ký học phần.\n3. Xem kết quả, học phí, lịch thi.\n4. Cập nhật "
                               "lý lịch.")))});
  pr.flush();
  // Syllabus file of the first course (kind: syllabus ID, packed).
  file(store::stored_file::kSyllabus, 0, "1", "DCCT_LLCT101.rtf", pack(rtf("ĐỀ CƯƠNG CHI TIẾT HỌC PHẦN Triết học Mác - Lênin", "Mục tiêu.")));
  // sf is flushed last because file() keeps adding rows after the other tables are written.
  sf.flush();
  w.rows += qd.count() + sf.count() + bm.count() + pr.count();
}

// Writes one syllabus header per course and cohort year, then three chapters, three assessment
// parts, two teaching-plan rows and two reading-list entries for each header.
void syllabi(World& w) {
  BulkInsert dc(w.c, "HocPhan_DCCT", {"ID", "MaHP", "TuNam", "FileName", "Duyet", "NguoiDuyet", "NguoiInsert",
                                      "NgayInsert", "NgayBienSoan", "NguoiBienSoan", "ThongTinChung", "TomTatNoiDung",
                                      "MucTieu", "CDR", "NhiemVuSV", "ThiTyLe", "ThiMucDich", "ThiPhuongPhap",
                                      "ThiCDR"});
  BulkInsert ct(w.c, "HocPhan_DCCT_CauTruc", {"MaHP_ID", "TT", "NoiDung", "SoTiet", "TaiLieu"});
  BulkInsert kh(w.c, "HocPhan_DCCT_KHPP", {"MaHP_ID", "BuoiTiet", "NoiDung", "CDR", "HoatDong", "DanhGia"});
  BulkInsert bp(w.c, "HocPhan_DCCT_BoPhan", {"MaHP_ID", "TT", "ThanhPhan", "MucDich", "PhuongPhap", "CDR", "TyLe"});
  BulkInsert tl(w.c, "HocPhan_DCCT_TaiLieu",
                {"MaHP_ID", "LoaiTL", "TT", "TenLoai", "TacGia", "TenTaiLieu", "NXB", "SLCo", "FileTaiLieu"});
  // This seeder uses its own fork of the world generator, so its draws come from a separate
  // stream.
  Random r = w.rng.fork(61);
  // Syllabus IDs are assigned here, counting up from 1. The four child tables refer to them
  // through MaHP_ID.
  int64_t id = 0;
  // Every syllabus is dated 1 June, 08:00, of the oldest cohort year.
  DateTime made = atTime(DateTime{w.cohorts.front(), 6, 1}, 8, 0);
  std::vector<int64_t> ids;
  for (size_t i = 0; i < w.courses.size(); ++i) {
    const Course& c = w.courses[i];
    const auto& lecturers = w.faculty(c.maDV).lecturers;
    std::string author = r.pick(lecturers);
    std::vector<int> years = {w.cohorts.front()};
    // Every course gets a syllabus for the oldest cohort, and courses at index 0, 3, 6, ... also
    // get one for the newest. With 10 courses that gives 10 + 4 = 14 headers.
    if (i % 3 == 0) years.push_back(w.cohorts.back());
    for (int year : years) {
      ++id;
      // With distinct oldest and newest cohorts, only newest-year syllabi of courses with i%3==0
      // and i%7==3 are unapproved, that is indices 3, 24, 45, .... Unapproved syllabi get no
      // approver.
      bool approved = !(i % 7 == 3 && year == w.cohorts.back());
      // Only syllabus 1 gets a file name. files() stores a syllabus file under key "1".
      dc.add({I(id), T(c.maHP), I(year), id == 1 ? T("DCCT_" + c.maHP + ".rtf") : N(), B(approved),
              approved ? T("Trưởng khoa " + w.faculty(c.maDV).shortName) : N(), T(author), D(made), D(made),
              T(author), T("Học phần " + c.ten + ", " + std::to_string(c.soTC) + " tín chỉ."),
              T("Trang bị cho sinh viên kiến thức nền tảng về " + c.ten + "."),
              T("Sinh viên nắm vững kiến thức và vận dụng " + c.ten + " vào thực tiễn."),
              T("CĐR1: Hiểu; CĐR2: Vận dụng; CĐR3: Phân tích."), T("Dự lớp đầy đủ, làm bài tập, thi kết thúc."),
              T("60"), T("Đánh giá mức độ đạt chuẩn đầu ra"),
              T("Tự luận hoặc trắc nghiệm"), T("CĐR1, CĐR2, CĐR3")});
      ids.push_back(id);
    }
  }
  // Headers are flushed before any child row is added, so every MaHP_ID already exists when the
  // children are written.
  dc.flush();
  for (int64_t sid : ids) {
    for (int k = 1; k <= 3; ++k) {
      // Chapters run 10, 10 and 15 periods, and the three assessment parts below weigh 20, 30 and
      // 50, which add up to 100.
      ct.add({I(sid), I(k), T("Chương " + std::to_string(k)), I(k == 3 ? 15 : 10), T("[1], [2]")});
      bp.add({I(sid), I(k), T(k == 1 ? "Chuyên cần" : k == 2 ? "Giữa kỳ" : "Cuối kỳ"), T("Đánh giá quá trình"),
              T(k == 3 ? "Thi viết" : "Quan sát, bài tập"), T("CĐR" + std::to_string(k)),
              Value::real(k == 1 ? 20 : k == 2 ? 30 : 50)});
    }
    kh.add({I(sid), T("Buổi 1-3"), T("Giới thiệu và cơ sở lý thuyết"), T("CĐR1"), T("Giảng, thảo luận"), T("Bài tập")});
    kh.add({I(sid), T("Buổi 4-10"), T("Nội dung chính và vận dụng"), T("CĐR2, CĐR3"), T("Giảng, thực hành"),
            T("Kiểm tra giữa kỳ")});
    PersonName a = randomPerson(r);
    // The textbook's edition cycles 1 to 3 with the syllabus ID; for example, sid 4 gives edition
    // 2. SLCo is a random copy count between 0 and 30 here and between 0 and 10 for the reference.
    tl.add({I(sid), I(1), I(1), T("Giáo trình"), T(a.full()), T("Giáo trình (bản " + std::to_string(sid % 3 + 1) + ")"),
            T("NXB Giáo dục Việt Nam"), I(r.between(0, 30)), N()});
    tl.add({I(sid), I(2), I(2), T("Tham khảo"), T(randomPerson(r).full()), T("Tài liệu tham khảo"),
            T("NXB Đại học Quốc gia"), I(r.between(0, 10)), N()});
  }
  // The child tables have no order among themselves, so they are flushed together once all headers
  // are known.
  for (BulkInsert* b : {&ct, &kh, &bp, &tl}) b->flush();
  w.rows += dc.count() + ct.count() + kh.count() + bp.count() + tl.count();
}

// Writes material types and shelves, the book titles, their copies and the loans, then rebuilds
// the library search.
void library(World& w) {
  Random r = w.rng.fork(71);
  // The type codes GT/TK/LV and shelf codes KM/KD inserted here are the ones referenced by titles
  // and copies below.
  BulkInsert loai(w.c, "TV_LoaiTL", {"MaLoaiTL", "TenLoaiTL"});
  loai.add({T("GT"), T("Giáo trình")});
  loai.add({T("TK"), T("Sách tham khảo")});
  loai.add({T("LV"), T("Luận văn, khóa luận")});
  loai.flush();
  BulkInsert kho(w.c, "TV_Kho", {"MaKho", "TenKho"});
  kho.add({T("KM"), T("Kho mượn")});
  kho.add({T("KD"), T("Kho đọc")});
  kho.flush();
  // There are never fewer than 100 titles, whatever the options ask for.
  const int titles = std::max(100, w.options.libraryTitles);
  BulkInsert dau(w.c, "TV_DauSach", {"DauID", "TenTaiLieu", "TenTacGia1", "TenTacGia2", "Cutter", "PhanLoai",
                                     "MaLoaiTL", "NhaXB", "NamXB", "LanXB"});
  static const std::vector<std::string> nxb = {"NXB Giáo dục Việt Nam", "NXB Đại học Quốc gia Hà Nội",
                                               "NXB Khoa học và Kỹ thuật", "NXB Thống kê", "NXB Xây dựng",
                                               "NXB Tài chính", "NXB Lao động", "NXB Trẻ"};
  static const std::vector<std::string> forms = {"Giáo trình ", "Bài tập ", "Cơ sở ", "Thực hành ", "Nhập môn ",
                                                 "Hướng dẫn ôn tập ", "Tuyển tập ", "Chuyên đề "};
  // The programme's courses first, then the library's wider shelves.
  std::vector<std::string> subjects;
  // Course names come first, so the earliest titles cover the programme's own subjects.
  for (const Course& c : w.courses) subjects.push_back(c.ten);
  for (const char* s :
       {"Toán cao cấp", "Giải tích", "Đại số tuyến tính", "Xác suất thống kê", "Vật lý đại cương", "Hóa học đại cương",
        "Kinh tế vi mô", "Kinh tế vĩ mô", "Lập trình C++", "Cơ sở dữ liệu", "Mạng máy tính", "Trí tuệ nhân tạo",
        "Kế toán tài chính", "Quản trị học", "Marketing căn bản", "Pháp luật đại cương", "Tiếng Anh chuyên ngành",
        "Lịch sử Việt Nam", "Văn học Việt Nam", "Địa lý kinh tế", "Sức bền vật liệu", "Cơ học kết cấu",
        "Kỹ thuật điện", "Điện tử số", "Nguyên lý thống kê", "Tài chính doanh nghiệp", "Luật dân sự",
        "Tâm lý học đại cương", "Sinh học phân tử", "Môi trường và phát triển", "Quy hoạch đô thị",
        "Thủy lực công trình", "Vật liệu xây dựng", "Hệ điều hành", "Cấu trúc dữ liệu và giải thuật"})
    subjects.push_back(s);
  std::vector<std::string> dauIDs;
  dauIDs.reserve(static_cast<size_t>(titles));
  for (int i = 0; i < titles; ++i) {
    const std::string& subject = subjects[static_cast<size_t>(i) % subjects.size()];
    // Titles cycle through the subjects, and round counts completed passes. With 40 subjects,
    // title index 85 is subject 5 in round 2.
    const int round = i / static_cast<int>(subjects.size());
    char id[16];
    // IDs are DS plus six digits from 1, such as DS000001. dauIDs keeps them for the copies loop.
    std::snprintf(id, sizeof id, "DS%06d", i + 1);
    dauIDs.push_back(id);
    PersonName a1 = randomPerson(r), a2 = randomPerson(r);
    // The first letter of the name, whole (a Vietnamese letter is several bytes).
    size_t letter = 1;
    while (letter < a1.ten.size() && (static_cast<unsigned char>(a1.ten[letter]) & 0xC0) == 0x80) ++letter;
    // The cutter is the given name's first letter plus a three-digit number from 100 up.
    std::string cutter = a1.ten.substr(0, letter) + std::to_string(100 + r.below(900));
    std::string title = forms[static_cast<size_t>(round) % forms.size()] + subject;
    // The round picks the form prefix, and after eight rounds a volume is appended. Round 9 gives
    // form 1 and "Tập 2", since 1 + 9/8 % 9 = 2.
    if (round >= static_cast<int>(forms.size())) title += " - Tập " + std::to_string(1 + round / static_cast<int>(forms.size()) % 9);
    // Rounds 0, 8, 16, ... are GT. Otherwise, rounds with round%11==5 are LV (round 5, for
    // example), and the rest are TK. A second author appears with a 0.5 chance.
    dau.add({T(id), T(title), T(a1.full()), r.chance(0.5) ? T(a2.full()) : N(), T(cutter),
             T(std::to_string(300 + r.below(400)) + "." + std::to_string(r.below(10))),
             T(round % forms.size() == 0 ? "GT" : round % 11 == 5 ? "LV" : "TK"), T(r.pick(nxb)),
             I(2005 + r.below(18)), I(1 + r.below(3))});
  }
  dau.flush();
  BulkInsert cuon(w.c, "TV_Cuon", {"CuonID", "DauID", "MaVach", "MaKho", "ThanhLy"});
  std::vector<std::string> copies;
  int serial = 0;
  for (const auto& d : dauIDs) {
    // Each title gets 1 to 3 copies.
    int n = r.between(1, 3);
    for (int k = 0; k < n; ++k) {
      char cid[16], mv[16];
      // CuonID and barcode share one serial, so C0000007 pairs with TV00000007.
      ++serial;
      std::snprintf(cid, sizeof cid, "C%07d", serial);
      std::snprintf(mv, sizeof mv, "TV%08d", serial);
      bool writtenOff = r.chance(0.03);
      // When a title has several copies, the first goes to shelf KD and the rest to KM. A lone
      // copy goes to KM.
      cuon.add({T(cid), T(d), T(mv), T(k == 0 && n > 1 ? "KD" : "KM"), B(writtenOff)});
      // Only KM copies that are not written off can be lent.
      if (!(k == 0 && n > 1) && !writtenOff) copies.push_back(cid);
    }
  }
  cuon.flush();
  // Loans: returned ones in the past, a few of today, and at most one open
  // loan per copy.
  BulkInsert mt(w.c, "TV_MuonTra",
                {"CuonID", "MaBD", "NgayGioMuon", "HanTra", "NgayGioTra", "USMuon", "USTra", "GiaHan"});
  // lent holds copies that have an open loan. A second open draw of the same copy is turned into a
  // returned loan, so no copy has two open loans.
  std::set<std::string> lent;
  // Roughly one student in five borrows, and at least one does. Borrowers are spread evenly: with
  // 1000 students, the 200 borrowers are students 0, 5, 10, ....
  size_t borrowers = std::max<size_t>(1, w.students.size() / 5);
  for (size_t i = 0; i < borrowers && !copies.empty(); ++i) {
    const Student& s = w.students[i * w.students.size() / borrowers];
    // The first demo account gets three loans, the first two meant to be open. Others get 1 to 3
    // loans, each open with a 0.35 chance.
    int loans = s.demo == 1 ? 3 : r.between(1, 3);
    for (int k = 0; k < loans; ++k) {
      const std::string& copy = copies[static_cast<size_t>(r.below(static_cast<int>(copies.size())))];
      bool open = s.demo == 1 ? k < 2 : r.chance(0.35);
      if (open && !lent.insert(copy).second) open = false;
      // The first demo account borrowed one of its books this morning.
      int ago = s.demo == 1 && k == 0 ? 0 : open ? r.between(1, 40) : r.between(20, 300);
      // Every seventh borrower's first returned loan is moved to today, so some loans show as
      // borrowed and returned this morning.
      if (!open && i % 7 == 0 && k == 0) ago = 0;
      // Loans made today start in hour 7; the others start at hour 8 or later.
      DateTime out = atTime(addDays(w.cal.today, -ago), ago == 0 ? 7 : 8 + r.below(9), r.below(ago == 0 ? 30 : 60));
      // The due date is 30 days after the loan.
      DateTime due = addDays(out, 30);
      // back is computed for every loan but only written when the loan is returned. Today's
      // returns fall at 07:30 or later, after that morning's loan.
      DateTime back = ago == 0 ? atTime(w.cal.today, 7, 30 + r.below(29))
                               : atTime(addDays(out, r.between(3, 35)), 8 + r.below(9), r.below(60));
      mt.add({T(copy), T(s.maSV), D(out), D(due), open ? N() : D(back), T("thuthu01"), open ? N() : T("thuthu02"),
              I(r.chance(0.1) ? 1 : 0)});
    }
  }
  mt.flush();
  // The search is rebuilt after titles, copies and loans are written, so it covers all of them.
  store::rebuildLibrarySearch(w.c);
  w.rows += loai.count() + kho.count() + dau.count() + cuon.count() + mt.count() + dau.count();
}

}  // namespace

void seedDocuments(World& w) {
  files(w);
  syllabi(w);
  library(w);
}

}  // namespace qzv::seed
