// Majors, courses, programmes, terms and weeks, classes and students.
#include <cmath>
#include <cstdio>

#include "server/seed/bulk_insert.h"
#include "server/seed/names.h"
#include "server/seed/world.h"
#include "server/seed/values.h"
#include "server/store/password_hash.h"

namespace qzv::seed {

using namespace values;

namespace {


// shortName is the prefix of the major's own course codes; courses become codes 301..304.
struct MajorText {
  const char *faculty, *ma, *ten, *shortName;
  std::vector<const char*> courses;  // four major courses
};

// Each faculty has eight courses, numbered 201..208 under the faculty prefix; e.g. the third
// "CNTT" course is "CNTT203".
const std::vector<std::pair<const char*, std::vector<const char*>>>& facultyCourses() {
  static const std::vector<std::pair<const char*, std::vector<const char*>>> list = {
      {"CNTT", {"Nhập môn lập trình", "Toán rời rạc", "Cấu trúc dữ liệu và giải thuật", "Kiến trúc máy tính",
                "Cơ sở dữ liệu", "Lập trình hướng đối tượng", "Hệ điều hành", "Mạng máy tính"}},
      {"KT", {"Kinh tế vi mô", "Kinh tế vĩ mô", "Nguyên lý kế toán", "Marketing căn bản", "Quản trị học",
              "Tài chính - Tiền tệ", "Thống kê kinh doanh", "Luật kinh tế"}},
      {"NN", {"Dẫn luận ngôn ngữ học", "Tiếng Việt thực hành", "Kỹ năng Nghe", "Kỹ năng Nói", "Kỹ năng Đọc",
              "Kỹ năng Viết", "Văn hóa học đại cương", "Lý thuyết dịch"}},
      {"XD", {"Vẽ kỹ thuật", "Cơ học cơ sở", "Sức bền vật liệu", "Vật liệu xây dựng", "Trắc địa", "Cơ học kết cấu",
              "Cơ học đất", "Nền móng"}},
      {"DDT", {"Mạch điện 1", "Mạch điện 2", "Điện tử cơ bản", "Kỹ thuật số", "Đo lường điện", "Máy điện",
               "Vi xử lý", "Lý thuyết điều khiển tự động"}},
      {"CK", {"Vẽ kỹ thuật cơ khí", "Cơ lý thuyết", "Sức bền vật liệu cơ khí", "Nguyên lý máy", "Chi tiết máy",
              "Dung sai và kỹ thuật đo", "Công nghệ chế tạo máy", "Nhiệt động lực học kỹ thuật"}},
      {"MT", {"Hóa học môi trường", "Sinh thái học", "Vi sinh vật môi trường", "Quan trắc môi trường",
              "Thủy văn môi trường", "Đánh giá tác động môi trường", "Kỹ thuật xử lý nước thải",
              "Quản lý chất thải rắn"}},
  };
  return list;
}

// Position in this list is the major index used by Student::major, DemoShape::major and maCTDT, so
// reordering it reassigns students and the demo accounts.
const std::vector<MajorText>& majorTexts() {
  static const std::vector<MajorText> list = {
      {"CNTT", "7480201", "Công nghệ thông tin", "CNTT",
       {"Phát triển ứng dụng web", "Công nghệ phần mềm", "An toàn thông tin", "Trí tuệ nhân tạo"}},
      {"CNTT", "7480103", "Kỹ thuật phần mềm", "KTPM",
       {"Phân tích thiết kế hệ thống", "Kiểm thử phần mềm", "Quản lý dự án phần mềm", "Phát triển ứng dụng di động"}},
      {"KT", "7340101", "Quản trị kinh doanh", "QTKD",
       {"Quản trị marketing", "Quản trị nhân lực", "Quản trị chiến lược", "Khởi nghiệp kinh doanh"}},
      {"KT", "7340301", "Kế toán", "KTOAN",
       {"Kế toán tài chính 1", "Kế toán tài chính 2", "Kế toán quản trị", "Kiểm toán căn bản"}},
      {"NN", "7220201", "Ngôn ngữ Anh", "NNA",
       {"Biên dịch Anh - Việt", "Phiên dịch Anh - Việt", "Tiếng Anh thương mại", "Văn học Anh - Mỹ"}},
      {"NN", "7220204", "Ngôn ngữ Trung Quốc", "NNTQ",
       {"Tiếng Trung tổng hợp 1", "Tiếng Trung tổng hợp 2", "Biên dịch Trung - Việt", "Văn hóa Trung Quốc"}},
      {"XD", "7580201", "Kỹ thuật xây dựng", "KTXD",
       {"Kết cấu bê tông cốt thép", "Kết cấu thép", "Thi công công trình", "Kinh tế xây dựng"}},
      {"XD", "7580205", "Kỹ thuật xây dựng công trình giao thông", "XDGT",
       {"Thiết kế đường ô tô", "Cầu bê tông", "Xây dựng mặt đường", "Khảo sát thiết kế cầu"}},
      {"DDT", "7520201", "Kỹ thuật điện", "KTD", {"Cung cấp điện", "Hệ thống điện", "Bảo vệ rơ le", "Năng lượng tái tạo"}},
      {"DDT", "7520207", "Kỹ thuật điện tử - viễn thông", "DTVT",
       {"Thông tin số", "Kỹ thuật vi ba", "Mạng viễn thông", "Xử lý tín hiệu số"}},
      {"CK", "7520103", "Kỹ thuật cơ khí", "KTCK",
       {"CAD/CAM/CNC", "Máy công cụ", "Thiết kế máy", "Công nghệ gia công áp lực"}},
      {"CK", "7510205", "Công nghệ kỹ thuật ô tô", "OTO",
       {"Động cơ đốt trong", "Kết cấu ô tô", "Điện - điện tử ô tô", "Chẩn đoán ô tô"}},
      {"MT", "7520320", "Kỹ thuật môi trường", "KTMT",
       {"Kỹ thuật xử lý khí thải", "Công nghệ môi trường", "Mô hình hóa môi trường", "An toàn lao động"}},
      {"MT", "7850101", "Quản lý tài nguyên và môi trường", "QLTN",
       {"Quản lý tài nguyên nước", "Quản lý đất đai", "Kinh tế tài nguyên", "Biến đổi khí hậu"}},
  };
  return list;
}

// No padding: ("KTPM", 301) gives "KTPM301".
std::string code(const std::string& prefix, int n) { return prefix + std::to_string(n); }

void coursesAndMajors(World& w) {
  auto addCourse = [&](const std::string& ma, const std::string& ten, int tc, const std::string& dv) {
    // courseIndex maps a code to its position in w.courses; a repeated code would point the index
    // at the later entry while both stay in the list.
    w.courseIndex[ma] = static_cast<int>(w.courses.size());
    w.courses.push_back({ma, ten, dv, tc});
  };
  // Shared courses: political theory, basic sciences, English.
  addCourse("LLCT101", "Triết học Mác - Lênin", 3, "LLCT");
  addCourse("LLCT102", "Kinh tế chính trị Mác - Lênin", 2, "LLCT");
  addCourse("LLCT103", "Chủ nghĩa xã hội khoa học", 2, "LLCT");
  addCourse("LLCT104", "Tư tưởng Hồ Chí Minh", 2, "LLCT");
  addCourse("LLCT105", "Lịch sử Đảng Cộng sản Việt Nam", 2, "LLCT");
  addCourse("TOAN101", "Toán cao cấp A1", 3, "KHCB");
  addCourse("TOAN102", "Toán cao cấp A2", 3, "KHCB");
  addCourse("TIN100", "Tin học đại cương", 3, "KHCB");
  addCourse("GDTC101", "Giáo dục thể chất 1", 1, "KHCB");
  addCourse("PLDC101", "Pháp luật đại cương", 2, "KHCB");
  addCourse("VLDC101", "Vật lý đại cương", 3, "KHCB");
  addCourse("KNM101", "Kỹ năng mềm", 2, "KHCB");
  addCourse("ENG101", "Tiếng Anh 1", 3, "NN");
  addCourse("ENG102", "Tiếng Anh 2", 3, "NN");
  addCourse("ENG103", "Tiếng Anh 3", 3, "NN");
  // Seven faculties with eight courses each add 56 faculty courses.
  for (const auto& [dv, names] : facultyCourses())
    for (size_t i = 0; i < names.size(); ++i) addCourse(code(dv, 201 + static_cast<int>(i)), names[i], 3, dv);

  for (const auto& m : majorTexts()) {
    Major major{m.ma, m.ten, m.faculty, m.shortName, {}};
    std::string s = m.shortName;
    // Per major: four courses 301..304, four electives 311..314, and 401, 402, 501 and 502, which
    // makes twelve courses under the short-name prefix.
    for (size_t i = 0; i < m.courses.size(); ++i) addCourse(code(s, 301 + static_cast<int>(i)), m.courses[i], 3, m.faculty);
    for (int k = 1; k <= 4; ++k)
      addCourse(code(s, 310 + k), "Chuyên đề tự chọn " + std::to_string(k) + " - " + std::string(m.ten), 3, m.faculty);
    addCourse(code(s, 401), "Đồ án chuyên ngành " + std::string(m.ten), 2, m.faculty);
    addCourse(code(s, 402), "Thực tập thực tế", 2, m.faculty);
    addCourse(code(s, 501), "Thực tập tốt nghiệp", 4, m.faculty);
    addCourse(code(s, 502), "Khóa luận tốt nghiệp", 7, m.faculty);
    std::string f = m.faculty;
    // An empty nhom marks a compulsory entry; "TC1" and "TC2" are the elective groups.
    auto plan = [&](const std::string& ma, int sem, const std::string& nhom = {}) {
      major.plan.push_back({ma, sem, nhom});
    };
    // Shared courses first in every semester: a course keeps one position,
    // so its sections get one weekday across majors and never clash.
    for (const char* c : {"LLCT101", "TOAN101", "ENG101", "TIN100", "GDTC101"}) plan(c, 1);
    plan(code(f, 201), 1);
    for (const char* c : {"LLCT102", "TOAN102", "ENG102", "PLDC101", "VLDC101"}) plan(c, 2);
    plan(code(f, 202), 2);
    for (const char* c : {"LLCT103", "ENG103"}) plan(c, 3);
    for (int k = 203; k <= 205; ++k) plan(code(f, k), 3);
    for (const char* c : {"LLCT104", "KNM101"}) plan(c, 4);
    for (int k = 206; k <= 208; ++k) plan(code(f, k), 4);
    plan("LLCT105", 5);
    plan(code(s, 301), 5);
    plan(code(s, 302), 5);
    // Two electives are listed per group, and the graduation rules in programmes ask for 3 credits
    // of each group, which is one course.
    plan(code(s, 311), 5, "TC1");
    plan(code(s, 312), 5, "TC1");
    plan(code(s, 303), 6);
    plan(code(s, 304), 6);
    plan(code(s, 313), 6, "TC2");
    plan(code(s, 314), 6, "TC2");
    plan(code(s, 401), 7);
    plan(code(s, 402), 7);
    plan(code(s, 501), 8);
    plan(code(s, 502), 8);
    w.majors.push_back(std::move(major));
  }

  // Contact hours are 15 per credit (3 credits give 45). Practice hours are 15 except for KHCB
  // courses. Fee per credit is fixed. The English flag is a prefix test: rfind at position 0
  // matches only codes that begin with "ENG".
  BulkInsert hp(w.c, "HocPhan", {"MaHP", "TenHP", "SoTC", "SoTietLT", "SoTietTH", "MaDV", "HocPhiTC", "LaTiengAnh"});
  for (const auto& c : w.courses)
    hp.add({T(c.maHP), T(c.ten), I(c.soTC), I(c.soTC * 15), I(c.maDV == "KHCB" ? 0 : 15), T(c.maDV),
            Value::real(450000), B(c.maHP.rfind("ENG", 0) == 0)});
  hp.flush();
  // Prerequisite chains: TOAN102 needs TOAN101, the English courses chain 101→102→103, each
  // faculty's 202 needs its 201, and each major's 401 needs its 301.
  BulkInsert tq(w.c, "HocPhanTienQuyet", {"MaHP", "MaHPTQ"});
  tq.add({T("TOAN102"), T("TOAN101")});
  tq.add({T("ENG102"), T("ENG101")});
  tq.add({T("ENG103"), T("ENG102")});
  for (const auto& [dv, names] : facultyCourses()) tq.add({T(code(dv, 202)), T(code(dv, 201))});
  for (const auto& m : w.majors) tq.add({T(code(m.shortName, 401)), T(code(m.shortName, 301))});
  tq.flush();
  BulkInsert ng(w.c, "Nganh", {"MaNganh", "TenNganh", "MaDV", "FileCTDT"});
  for (const auto& m : w.majors)
    ng.add({T(m.maNganh), T(m.ten), T(m.maDV), T("CTDT_" + m.maNganh + ".rtf")});
  ng.flush();
  w.rows += hp.count() + tq.count() + ng.count();
}

void programmes(World& w) {
  int y0 = w.cal.study.namHoc;
  for (int k = 3; k >= 0; --k) w.cohorts.push_back(y0 - k);
  BulkInsert ct(w.c, "CTDT", {"MaCTDT", "MaNganh", "KhoaHoc", "TenCTDT", "TongTC"});
  BulkInsert cthp(w.c, "CTDT_HocPhan", {"MaCTDT", "MaHP", "HocKy", "BatBuoc", "NhomTC"});
  BulkInsert dk(w.c, "DieuKienTotNghiep", {"MaCTDT", "Ma", "Ten", "Loai", "TCCan", "NhomTC"});
  // Programmes first: the other two tables refer to them.
  for (size_t m = 0; m < w.majors.size(); ++m)
    for (int cohort : w.cohorts) {
      const Major& major = w.majors[m];
      int total = 0;
      // TongTC counts every plan entry, electives included: 16+16+14+13+14+12+4+11 = 100 credits
      // for every major.
      for (const auto& e : major.plan) total += w.course(e.maHP).soTC;
      ct.add({T(w.maCTDT(static_cast<int>(m), cohort)), T(major.maNganh), I(cohort),
              T(major.ten + " - Khóa " + std::to_string(cohort)), I(total)});
    }
  ct.flush();
  for (size_t m = 0; m < w.majors.size(); ++m)
    for (int cohort : w.cohorts) {
      const Major& major = w.majors[m];
      std::string id = w.maCTDT(static_cast<int>(m), cohort);
      int required = 0;
      for (const auto& e : major.plan)
        if (e.nhomTC.empty()) required += w.course(e.maHP).soTC;
      for (const auto& e : major.plan)
        cthp.add({T(id), T(e.maHP), I(e.semester), B(e.nhomTC.empty()), e.nhomTC.empty() ? N() : T(e.nhomTC)});
      dk.add({T(id), T("BB"), T("Các học phần bắt buộc"), I(1), I(required), N()});
      dk.add({T(id), T("TC1"), T("Tự chọn nhóm 1"), I(2), I(3), T("TC1")});
      dk.add({T(id), T("TC2"), T("Tự chọn nhóm 2"), I(2), I(3), T("TC2")});
    }
  cthp.flush();
  dk.flush();
  w.rows += ct.count() + cthp.count() + dk.count();
}

void termsAndWeeks(World& w) {
  // Terms are flushed before weeks, whose rows name a term.
  BulkInsert hk(w.c, "HocKy_Namhoc", {"NamHoc", "HocKy", "NamHoc2", "BatDau", "KetThuc"});
  BulkInsert tuan(w.c, "TKBTuan", {"TuanID", "NamHoc", "HocKy", "TuanThu", "Thu2", "Thu8"});
  int tuanID = 0;
  for (const auto& t : w.cal.terms) hk.add({I(t.namHoc), I(t.hocKy), I(t.namHoc + 1), D(t.batDau), D(t.ketThuc)});
  hk.flush();
  for (const auto& t : w.cal.terms) {
    // Moves back to the Monday of the starting week; weekdayVn counts Monday as 2, so a term
    // starting on a Friday (6) moves back 4 days.
    DateTime monday = addDays(t.batDau, -(weekdayVn(t.batDau) - 2));
    auto& list = w.weeks[{t.namHoc, t.hocKy}];
    // Weeks run while their Monday is on or before the term's last day, so the last week can reach
    // past ketThuc.
    for (int n = 1; dayNumber(monday) <= dayNumber(t.ketThuc); ++n, monday = addDays(monday, 7)) {
      // tuanID keeps counting across all terms, while n restarts at 1 in each term. w.weeks is
      // keyed by (namHoc, hocKy) for later steps.
      list.push_back({++tuanID, monday});
      tuan.add({I(tuanID), I(t.namHoc), I(t.hocKy), I(n), D(monday), D(addDays(monday, 6))});
    }
  }
  tuan.flush();
  w.rows += hk.count() + tuan.count();
}

// The demo accounts' fixed parts; the rest of their rows is generated.
struct DemoShape {
  // Index 0 is the newest cohort; 2 selects cohorts[1], two years older.
  int cohortOffset;  // years before the newest cohort
  // major2 of -1 means no second major. 3 is the fourth entry of majorTexts, the accounting major.
  // svxn and nlta are copied straight into the profile.
  int major, major2, svxn, nlta;
  bool female;
  const char *hoLot, *ten;
};
// Entry i pairs with demoAccounts()[i], so both tables must keep the same order and length.
const DemoShape kDemo[] = {
    {2, 0, -1, 0, 0, false, "Nguyễn Văn", "An"},     {2, 0, -1, 0, 0, true, "Trần Thị", "Bình"},
    {2, 1, -1, 0, 0, false, "Lê Hoàng", "Cường"},    {2, 0, 3, 0, 0, true, "Phạm Ngọc", "Dung"},
    {0, 0, -1, 0, 1, false, "Hoàng Minh", "Đức"},    {2, 2, -1, 1, 0, true, "Võ Thu", "Hà"},
    {2, 4, -1, 2, 0, false, "Đặng Quốc", "Khánh"},
};

DateTime parseDob(const std::string& s) {
  // Fixed positions for dd/mm/yyyy: "07/02/2003" gives year 2003, month 2, day 7; any other layout
  // throws or misreads.
  return DateTime{std::stoi(s.substr(6, 4)), std::stoi(s.substr(3, 2)), std::stoi(s.substr(0, 2))};
}

void classesAndStudents(World& w) {
  // Asking for fewer students than there are demo accounts still makes every demo account; codes
  // run from 21000001.
  int n = std::max<int>(w.options.students, static_cast<int>(demoAccounts().size()));
  w.students.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Student s;
    s.maSV = std::to_string(21000001 + i);
    if (i < static_cast<int>(demoAccounts().size())) {
      const DemoShape& d = kDemo[i];
      s.demo = i + 1;
      s.cohort = w.cohorts[static_cast<size_t>(3 - d.cohortOffset)];
      s.major = d.major;
      s.major2 = d.major2;
      s.nlta = d.nlta;
    } else {
      // i % 4 cycles the cohorts from oldest to newest, and (i / 4) % 14 gives four consecutive
      // students the same major. About 30% of the newest cohort (hash % 10 < 3) get nlta, and
      // about 1% (hash % 100 == 0) get a second major three places further on.
      s.cohort = w.cohorts[static_cast<size_t>(i % 4)];
      if (s.cohort == w.cohorts.back() && stableHash(s.maSV, "nlta", w.options.seed) % 10 < 3) s.nlta = 1;
      s.major = (i / 4) % static_cast<int>(w.majors.size());
      if (stableHash(s.maSV, "major2", w.options.seed) % 100 == 0)
        s.major2 = (s.major + 3) % static_cast<int>(w.majors.size());
    }
    w.students.push_back(s);
  }
  // Must run before the SinhVien loop, because markOf reads s.graduate when the averages are
  // computed.
  chooseGraduate(w);
  // Classes of at most 60 per major and cohort, in student-code order.
  std::map<std::pair<int, int>, int> counts;
  BulkInsert lop(w.c, "Lop", {"MaLop", "TenLop", "MaNganh", "KhoaHoc", "IDCBCVHT"});
  for (auto& s : w.students) {
    // k is the student's position within its major and cohort. Cohort 2023, short name KTPM and k
    // = 75 give class "23KTPM2". The loop writes maLop back into w.students by reference.
    int k = counts[{s.major, s.cohort}]++;
    const Major& m = w.majors[static_cast<size_t>(s.major)];
    char yy[8];
    std::snprintf(yy, sizeof yy, "%02d", s.cohort % 100);
    s.maLop = std::string(yy) + m.shortName + std::to_string(k / 60 + 1);
    // One Lop row per class, written for its first student. The adviser cycles through the
    // faculty's lecturers, which must not be empty.
    if (k % 60 == 0) {
      const auto& lecturers = w.faculty(m.maDV).lecturers;
      lop.add({T(s.maLop), T(s.maLop), T(m.maNganh), I(s.cohort), T(lecturers[static_cast<size_t>(k / 60) % lecturers.size()])});
    }
  }
  lop.flush();
  w.rows += lop.count();

  BulkInsert sv(w.c, "SinhVien",
                {"MaSV", "HoLot", "Ten", "NgaySinh", "Phai", "MaLop", "SVLoai", "TrangThai", "SVXN", "NLTA", "TBCTL",
                 "TCTL", "EMail1", "EMail2", "PassHash", "PassDoiLuc", "NoiSinh", "HKTinh", "HKHuyen", "HKTT",
                 "DiaChi", "Tel", "QuocTich", "DanToc", "TonGiao", "DoiTuong", "KhuVuc", "TruongDuThi", "NganhDuThi",
                 "SoBaoDanh", "NamTNPT", "NgayVaoDoan", "DiemTS1", "DiemTS2", "DiemTS3", "DiemTSTC", "SoCMND",
                 "NoiCapCMND", "NgayCapCMND", "HoTenCha", "HoTenMe", "NguyenQuan", "TPGD", "XL12HocTap",
                 "XL12HanhKiem", "XL12TotNghiep", "QTHTPT", "ChaQuocTich", "ChaDanToc", "ChaHKTT", "MeQuocTich",
                 "MeDanToc", "MeHKTT", "NgayInsert"});
  // "Khá" appears twice, so it is drawn half of the time.
  static const std::vector<std::string> xepLoai = {"Giỏi", "Khá", "Khá", "Trung bình"};
  for (const auto& s : w.students) {
    // Seeded per student, so one profile does not depend on the others. Within a profile, the
    // order of the r calls below fixes every value.
    Random r(stableHash(s.maSV, "profile", w.options.seed));
    PersonName p = randomPerson(r);
    int svxn = 0, nlta = s.nlta, svLoai = 1;
    std::optional<std::string> hash;
    // Day 1..28 is valid in every month; the birth year is 18 years before the cohort year.
    DateTime dob{s.cohort - 18, r.between(1, 12), r.between(1, 28)};
    if (s.demo) {
      const DemoShape& d = kDemo[s.demo - 1];
      const DemoAccount& a = demoAccounts()[static_cast<size_t>(s.demo - 1)];
      p = PersonName{d.hoLot, d.ten, d.female};
      svxn = d.svxn;
      dob = parseDob(a.ngaySinh);
      // The account whose password is its own code gets no hash, and its change date is null as
      // well; non-demo students also get null.
      if (a.password != a.maSV) {
        // Reproducible salt: the same seed gives the same rows.
        std::string salt = "qzvdemo-" + a.maSV + "-" + std::to_string(w.options.seed);
        hash = store::hashPasswordWithSalt(a.password, salt);
      }
    } else {
      int roll = r.below(100);
      // A roll of 0–54 gives 0, 55–84 gives 1 and 85–99 gives 2: 55%, 30% and 15%.
      svxn = roll < 55 ? 0 : roll < 85 ? 1 : 2;
      if (r.chance(0.02)) svLoai = 3;
    }
    // Cumulative average over the finished terms.
    double points = 0;
    int credits = 0;
    for (const auto& t : w.cal.terms) {
      // Counts only regular terms that started before the current study term.
      if (t.hocKy == 3 || dayNumber(t.batDau) >= dayNumber(w.cal.study.batDau)) continue;
      for (int major : {s.major, s.major2}) {
        if (major < 0) continue;
        for (const PlanEntry* e : w.coursesIn(major, s.cohort, t)) {
          double best = markOf(w, s, e->maHP, t).best();
          // Failed courses add neither credits nor points. TBCTL is points / credits rounded to
          // two places: 3 credits at 3.0 plus 2 at 4.0 give 17 / 5 = 3.4. It is null when no term
          // is finished yet.
          if (best < 4.0) continue;
          int tc = w.course(e->maHP).soTC;
          credits += tc;
          points += gradePoint(best) * tc;
        }
        // s.major is never negative, so only the first major is counted.
        break;  // the second major's courses are taken in the registration term on
      }
    }
    const Place& home = places()[static_cast<size_t>(r.below(static_cast<int>(places().size())))];
    const auto& huyen = home.huyen[static_cast<size_t>(r.below(static_cast<int>(home.huyen.size())))];
    // Profiles with svxn above 0 are always filled; others are filled half of the time. opt turns
    // fields into null for unfilled profiles.
    bool full = svxn > 0 || r.chance(0.5);
    auto opt = [&](Value v) { return full ? std::move(v) : N(); };
    char tel[16], cmnd[16], sbd[16];
    // Zero-padded fields: tel is "09" plus 8 digits, cmnd is "0" plus 2 plus 9 digits (12
    // characters), and sbd is the province code plus 6 digits; all fit in 16 bytes.
    std::snprintf(tel, sizeof tel, "09%08d", r.below(100000000));
    std::snprintf(cmnd, sizeof cmnd, "0%02d%09d", r.below(96), r.below(1000000000));
    std::snprintf(sbd, sizeof sbd, "%s%06d", home.maTinh.c_str(), r.below(1000000));
    const Major& m = w.majors[static_cast<size_t>(s.major)];
    PersonName cha = randomPerson(r), me = randomPerson(r);
    // The family name is the first word of hoLot. The father's name joins it with the rest of his
    // own hoLot: student "Trần …" and father "Lê Văn Hùng" give "Trần Văn Hùng".
    std::string ho = p.hoLot.substr(0, p.hoLot.find(' '));
    // 85% take index 0; the rest draw from the whole list, index 0 included.
    auto dt = ethnicGroups()[static_cast<size_t>(r.chance(0.85) ? 0 : r.below(static_cast<int>(ethnicGroups().size())))];
    char diem[3][8];
    // Scores run from 5.00 to 10.00 in steps of 0.25 (21 values). The total is summed from the
    // printed texts, so it matches the parts shown, and its maximum of "30.00" fits in 8 bytes.
    for (auto& d : diem) std::snprintf(d, sizeof d, "%.2f", 5.0 + r.below(21) * 0.25);
    double tong = std::stod(diem[0]) + std::stod(diem[1]) + std::stod(diem[2]);
    char tongText[8];
    std::snprintf(tongText, sizeof tongText, "%.2f", tong);
    sv.add({T(s.maSV), T(p.hoLot), T(p.ten), D(dob), T(p.female ? "1" : "0"), T(s.maLop), I(svLoai), I(1), I(svxn),
            I(nlta), credits ? Value::real(std::round(points / credits * 100.0) / 100.0) : N(), I(credits),
            T(s.maSV + "@st.kelvora.edu.vn"), opt(T("sv" + s.maSV + "@gmail.com")),
            hash ? T(*hash) : N(), hash ? D(addDays(w.cal.today, -30)) : N(), T(home.tenTinh), T(home.maTinh),
            T(huyen.first), T(huyen.second + ", " + home.tenTinh), opt(T(cha.full() + ", " + huyen.second)),
            T(tel), T("Việt Nam"), T(dt.first), T(r.chance(0.8) ? "00" : religions()[1].first), opt(T("")),
            T(r.chance(0.5) ? "KV2" : "KV2-NT"), T("QZV"), T(m.maNganh), T(sbd), T(std::to_string(s.cohort)),
            opt(T(displayDate(DateTime{s.cohort - 3, 3, 26}))), T(diem[0]), T(diem[1]), T(diem[2]), T(tongText),
            T(cmnd), opt(T("Cục Cảnh sát QLHC về TTXH")), opt(T(displayDate(DateTime{s.cohort - 2, r.between(1, 12), r.between(1, 28)}))),
            T(ho + " " + cha.hoLot.substr(cha.hoLot.find(' ') + 1) + " " + cha.ten), T(me.full()),
            opt(T(home.tenTinh)), T(r.chance(0.4) ? "1" : "2"), opt(T(r.pick(xepLoai))), opt(T("Tốt")),
            opt(T(r.pick(xepLoai))),
            opt(T(std::to_string(s.cohort - 3) + "-" + std::to_string(s.cohort) + ": Học THPT tại " + home.tenTinh)),
            opt(T("Việt Nam")), opt(T("Kinh")), opt(T(huyen.second + ", " + home.tenTinh)), opt(T("Việt Nam")),
            opt(T("Kinh")), opt(T(huyen.second + ", " + home.tenTinh)), D(atTime(DateTime{s.cohort, 8, 20}, 8, 0))});
  }
  sv.flush();
  w.rows += sv.count();

  // STT 1 is the main major and STT 2 the second; both use the student's cohort programme.
  BulkInsert svn(w.c, "SinhVienNganh", {"MaSV", "STT", "MaNganh", "MaCTDT"});
  for (const auto& s : w.students) {
    svn.add({T(s.maSV), I(1), T(w.majors[static_cast<size_t>(s.major)].maNganh), T(w.maCTDT(s.major, s.cohort))});
    if (s.major2 >= 0)
      svn.add({T(s.maSV), I(2), T(w.majors[static_cast<size_t>(s.major2)].maNganh), T(w.maCTDT(s.major2, s.cohort))});
  }
  svn.flush();
  w.rows += svn.count();
}

}  // namespace

void seedAcademic(World& w) {
  // Order matters: programmes needs the majors' plans and course credits, and classesAndStudents
  // needs the cohorts that programmes fills and the calendar terms for averages.
  coursesAndMajors(w);
  programmes(w);
  termsAndWeeks(w);
  classesAndStudents(w);
}

}  // namespace qzv::seed
