/*
 * Builds a small seeded university database and runs client statements against it through the
 * server's real SQL engine. On SQLite the constructor opens a fresh temp file. On Postgres it asks
 * the test backends for a fresh database and stops at once, with `db_` and `engine_` null, when
 * none is available. Otherwise it migrates the schema, registers the server objects into
 * `catalog_`, builds the engine on that catalog, and seeds every row in a single write. Tests send
 * client statements through `run`/`runAs`, which give the engine a fixed clock and a refusal hook
 * writing to "Audit". `exec` and `count` bypass the engine and go straight to the store.
 */
#pragma once
// A small university on a fresh SQLite file, migrated with the real schema,
// and the real statement engine with the server's catalog. Sessions are
// made by hand: a student code, whether the password was verified, whether
// a logon exists. Refusals are audited into "Audit" as the service does.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "server/catalog/catalog.h"
#include "server/sql/engine.h"
#include "server/store/connection.h"
#include "server/store/dialect.h"
#include "server/store/identity.h"
#include "server/store/support/backends.h"

namespace qzv::test {

// The day the fixture lives on: Saturday 12/12/2026 10:00. The regular
// window runs 05/12/2026 07:30 .. 02/01/2027 17:00 for term 2 of 2026-2027.
inline const DateTime kNow{2026, 12, 12, 10, 0, 0, 0};

// Seeded with two "SinhVienNganh" rows (STT 1 in CNTT_K23 and STT 2 in KT_K23), three past
// "DangKy" rows, two grades, an exam sitting and two fee rows.
inline constexpr char kStudent[] = "23000001";  // two majors, passed INT101, a D in MAT101
// Seeded like any extra student: a single major and no history.
inline constexpr char kOther[] = "23000002";

// `catalog_` is declared before `engine_`, so the engine, which is built from it, is destroyed
// first.
class RegistrationFixture {
 public:
  // `extraStudents` more students "2390nnnn" of the first major.
  explicit RegistrationFixture(int extraStudents = 0, store::Dialect dialect = store::Dialect::Sqlite);
  // Empty when the database is there; otherwise why the backend cannot run here.
  const std::string& dbError() const { return skip_; }
  // Releases the engine and the database before deleting any SQLite files.
  ~RegistrationFixture();

  // For example, i = 7 gives "23900007"; the seed numbers these from 0 to extraStudents - 1.
  static std::string extraStudent(int i);  // i from 0

  // Dereferences `db_`, which is null when `dbError()` is non-empty, so check that first.
  store::Database& db() { return *db_; }
  const sql::Engine& engine() const { return *engine_; }

  // Nothing is stored: the token and machine label are derived from the student code, so two
  // sessions for one code look identical to the engine.
  static catalog::SessionState session(const std::string& maSV, bool verified = true, int64_t logonId = 7);
  // One client statement as `session`, at `now`.
  ResultSet run(catalog::SessionState& session, std::string_view text, const DateTime& now = kNow);
  // A statement as the student, signed in with a verified password.
  ResultSet runAs(const std::string& maSV, std::string_view text, const DateTime& now = kNow);

  // Setup and inspection through our own SQL ("?" markers).
  void exec(std::string_view sql, const std::vector<Value>& params = {});
  // Reads the first column of the first row as an integer; `at(0)` throws when the query returns
  // no rows.
  int64_t count(std::string_view sql, const std::vector<Value>& params = {});

  // Seats taken of a section, by its code.
  int64_t enrolled(const std::string& tenLopHP);
  // Counts the section's "DangKy" rows that are not soft-deleted ("NgayDelete" IS NULL); comparing
  // this with `enrolled` checks that the counter matches the rows.
  int64_t openRows(const std::string& tenLopHP);

 private:
  // Runs inside one write, so a failing insert leaves nothing half-seeded behind it.
  void seed(int extraStudents);

  // Empty on Postgres, which tells the destructor that there are no files to remove.
  std::string path_;
  // Filled by the backend helper when Postgres cannot run; it stays empty on SQLite.
  std::string skip_;
  std::unique_ptr<store::Database> db_;
  catalog::Catalog catalog_;
  std::unique_ptr<sql::Engine> engine_;
};

// Text of one cell by column name (throws when the column is absent).
const Value& cell(const ResultSet& rs, std::size_t row, std::string_view column);
// Column names in result order.
std::vector<std::string> columnNames(const ResultSet& rs);

}  // namespace qzv::test

// Definitions (header-only: the test folder builds its own .cpp files only).
namespace qzv::test {
namespace fixture_detail {

// Short builders for seed rows and test parameters; the test files reach them through the `using
// namespace` below.
inline Value I(int64_t v) { return Value::integer(v); }
inline Value T(std::string v) { return Value::text(std::move(v)); }
// Seconds and fractions are always zero; with no hour and minute it is midnight.
inline Value D(int y, int m, int d, int h = 0, int mi = 0) { return Value::dateTime(DateTime{y, m, d, h, mi, 0, 0}); }
inline Value F(double v) { return Value::real(v); }

inline std::string tempPath() { return store::testing::tempSqlitePath("reg"); }

}  // namespace fixture_detail
using namespace fixture_detail;

inline RegistrationFixture::RegistrationFixture(int extraStudents, store::Dialect dialect) {
  if (dialect == store::Dialect::Postgres) {
    // Returns null and sets `skip_` when the backend is unavailable; returning here leaves the
    // engine unbuilt and nothing seeded.
    db_ = store::testing::freshDatabase(dialect, skip_);
    if (!db_) return;
  } else {
    path_ = tempPath();
    db_ = store::openDatabase("sqlite:" + path_);
  }
  // Must come before `seed`, whose inserts need the tables.
  store::migrate(*db_);
  catalog::registerServerObjects(catalog_);
  // The engine keeps using `catalog_`, so registration has to finish before it is built.
  engine_ = std::make_unique<sql::Engine>(catalog_);
  seed(extraStudents);
}

inline RegistrationFixture::~RegistrationFixture() {
  engine_.reset();
  db_.reset();
  // Besides the main file, removes the write-ahead log and shared-memory side files; `std::remove`
  // on a missing file only returns an error, which is ignored.
  if (!path_.empty())
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
}

inline std::string RegistrationFixture::extraStudent(int i) {
  char buf[16];
  // Four digits are padded with zeros and larger numbers grow longer; a 16-byte buffer holds
  // "2390" plus any int.
  std::snprintf(buf, sizeof buf, "2390%04d", i);
  return buf;
}

inline catalog::SessionState RegistrationFixture::session(const std::string& maSV, bool verified, int64_t logonId) {
  catalog::SessionState s;
  // The "Audit" rows written by `run` record this token and the label below.
  s.token = "session-" + maSV;
  s.studentCode = maSV;
  s.passwordVerified = verified;
  s.logonId = logonId;
  s.machineLabel = "PC-" + maSV;
  return s;
}

// `s` is taken by reference, so the session state the engine holds is the caller's own.
inline ResultSet RegistrationFixture::run(catalog::SessionState& s, std::string_view text, const DateTime& now) {
  catalog::ExecContext ctx(*db_, s);
  // Every time the engine asks for the current time it gets the same `now`, so window checks are
  // deterministic.
  ctx.now = [now] { return now; };
  // Writes each refusal through `exec`, which opens its own write outside the statement that was
  // refused.
  ctx.auditRefusal = [this, &s, now](std::string_view kind, std::string_view detail) {
    exec(R"(INSERT INTO "Audit" ("ThoiDiem", "SessionTokenHash", "HostName", "MaSV", "LoaiLenh", "NoiDung")
            VALUES (?, ?, ?, ?, ?, ?))",
         {Value::dateTime(now), T(s.token), T(s.machineLabel), T(s.studentCode), T(std::string(kind)),
          T(std::string(detail))});
  };
  return engine_->run(text, std::nullopt, ctx);
}

// A fresh verified session with logon 7 on each call, so nothing carries over from earlier calls.
inline ResultSet RegistrationFixture::runAs(const std::string& maSV, std::string_view text, const DateTime& now) {
  auto s = session(maSV);
  return run(s, text, now);
}

inline void RegistrationFixture::exec(std::string_view sql, const std::vector<Value>& params) {
  // `bindMarkers` turns the "?" markers into the connection dialect's own form, so the same text
  // runs on both backends.
  db_->write([&](store::Connection& c) { c.execute(store::bindMarkers(c.dialect(), sql), params); });
}

inline int64_t RegistrationFixture::count(std::string_view sql, const std::vector<Value>& params) {
  int64_t n = 0;
  db_->read([&](store::Connection& c) {
    auto rs = c.query(store::bindMarkers(c.dialect(), sql), params);
    n = rs.rows.at(0).at(0).asInteger();
  });
  return n;
}

inline int64_t RegistrationFixture::enrolled(const std::string& tenLopHP) {
  // Reads the stored "SL" counter, not the number of rows; see `openRows` for that.
  return count(R"(SELECT "SL" FROM "LopHocPhan" WHERE "TenLopHP" = ?)", {T(tenLopHP)});
}

inline int64_t RegistrationFixture::openRows(const std::string& tenLopHP) {
  return count(R"(SELECT COUNT(*) FROM "DangKy" d JOIN "LopHocPhan" l ON l."KeHoachID" = d."KeHoachID"
                  WHERE l."TenLopHP" = ? AND d."NgayDelete" IS NULL)",
               {T(tenLopHP)});
}

// Every row is inserted with an explicit key, and the identity generators are reset at the end so
// later inserts do not collide.
inline void RegistrationFixture::seed(int extraStudents) {
  db_->write([&](store::Connection& c) {
    // Builds the INSERT from quoted column names and one "?" per column, for example "?, ?" for
    // two columns. `v` must match `cols` in count and order.
    auto ins = [&](const std::string& table, const std::vector<std::string>& cols, const std::vector<Value>& v) {
      std::string names, marks;
      for (const auto& n : cols) {
        names += (names.empty() ? "" : ", ") + store::quoteIdentifier(n);
        marks += marks.empty() ? "?" : ", ?";
      }
      c.execute(store::bindMarkers(c.dialect(), "INSERT INTO " + store::quoteIdentifier(table) + " (" + names +
                                                    ") VALUES (" + marks + ")"),
                v);
    };
    // The single settings row. Study term 1 of 2026-2027 and registration term 2 of 2026-2027.
    // Registration runs 05/12/2026 07:30 to 02/01/2027 17:00, the "DKThiLai" window 09/12 to 26/12
    // for term 2 of 2025-2026, and the summer window 07/12/2026 to 06/01/2027. `kNow` (12/12/2026
    // 10:00) lies inside all three windows.
    ins("HeThong", {"ID",
                    "HocKy",
                    "NamHoc1",
                    "NamHoc2",
                    "HocKyDangKy",
                    "NamHocDangKy",
                    "NamHocDangKy2",
                    "BatDauDangKy",
                    "KetThucDangKy",
                    "BatDauDKThiLai",
                    "KetThucDKThiLai",
                    "ThiHocKy",
                    "ThiNamHoc",
                    "ThiNamHoc2",
                    "NamHocHe",
                    "NamHocHe2",
                    "BatDauDangKyHe",
                    "KetThucDangKyHe",
                    "TinChiToiDa",
                    "LePhiThiLai"},
        {I(1),
         I(1),
         I(2026),
         I(2027),
         I(2),
         I(2026),
         I(2027),
         D(2026, 12, 5, 7, 30),
         D(2027, 1, 2, 17, 0),
         D(2026, 12, 9, 7, 30),
         D(2026, 12, 26, 17, 0),
         I(2),
         I(2025),
         I(2026),
         I(2025),
         I(2026),
         D(2026, 12, 7, 7, 30),
         D(2027, 1, 6, 17, 0),
         I(12),
         F(50000)});
    // Three term calendars, with NamHoc2 always nh + 1. Term 1 of 2026 runs 15/08/2026 to
    // 14/01/2027, which contains `kNow`.
    for (auto [nh, hk, b, e] :
         std::vector<std::tuple<int, int, Value, Value>>{{2025, 2, D(2026, 1, 15), D(2026, 6, 14)},
                                                         {2026, 1, D(2026, 8, 15), D(2027, 1, 14)},
                                                         {2026, 2, D(2027, 1, 15), D(2027, 6, 14)}})
      ins("HocKy_Namhoc", {"NamHoc", "HocKy", "NamHoc2", "BatDau", "KetThuc"}, {I(nh), I(hk), I(nh + 1), b, e});
    // Weeks of the term in progress around the fixture's Saturday, and one
    // week of the registration term.
    ins("TKBTuan", {"TuanID", "NamHoc", "HocKy", "TuanThu", "Thu2", "Thu8"},
        {I(1), I(2026), I(1), I(16), D(2026, 11, 30), D(2026, 12, 6)});
    // TuanID 2 is week 17, 07/12 to 13/12, the week that holds `kNow`; the seed puts every section
    // outside the registration term in this week.
    ins("TKBTuan", {"TuanID", "NamHoc", "HocKy", "TuanThu", "Thu2", "Thu8"},
        {I(2), I(2026), I(1), I(17), D(2026, 12, 7), D(2026, 12, 13)});
    ins("TKBTuan", {"TuanID", "NamHoc", "HocKy", "TuanThu", "Thu2", "Thu8"},
        {I(3), I(2026), I(1), I(18), D(2026, 12, 14), D(2026, 12, 20)});
    ins("TKBTuan", {"TuanID", "NamHoc", "HocKy", "TuanThu", "Thu2", "Thu8"},
        {I(4), I(2026), I(1), I(19), D(2026, 12, 21), D(2026, 12, 27)});
    // TuanID 10 is week 1 of the registration term, starting Monday 18/01/2027; registration-term
    // sections are scheduled here.
    ins("TKBTuan", {"TuanID", "NamHoc", "HocKy", "TuanThu", "Thu2", "Thu8"},
        {I(10), I(2026), I(2), I(1), D(2027, 1, 18), D(2027, 1, 24)});

    ins("DonVi", {"MaDV", "TenDonVi"}, {T("CNTT"), T("Khoa Công nghệ thông tin")});
    ins("DonVi", {"MaDV", "TenDonVi"}, {T("KT"), T("Khoa Kinh tế")});
    ins("CanBo", {"IDCB", "HoLot", "Ten", "MaDV"}, {T("GV0001"), T("Trần Văn"), T("Bình"), T("CNTT")});
    ins("Phong", {"MaPhong", "TenPhong"}, {T("A101"), T("Phòng A101")});
    ins("Nganh", {"MaNganh", "TenNganh", "MaDV", "FileCTDT"},
        {T("7480201"), T("Công nghệ thông tin"), T("CNTT"), T("CTDT_CNTT.pdf")});
    ins("Nganh", {"MaNganh", "TenNganh", "MaDV"}, {T("7340301"), T("Kế toán"), T("KT")});
    // Every course belongs to unit CNTT, ACC101 included.
    for (auto [ma, ten, tc] :
         std::vector<std::tuple<const char*, const char*, int>>{{"INT101", "Lập trình cơ bản", 3},
                                                                {"INT201", "Cấu trúc dữ liệu", 3},
                                                                {"MAT101", "Giải tích", 3},
                                                                {"MAT201", "Xác suất thống kê", 3},
                                                                {"ENG201", "Tiếng Anh 2", 2},
                                                                {"CAP101", "Nhập môn ngành", 2},
                                                                {"PHY101", "Vật lý đại cương", 4},
                                                                {"ACC101", "Nguyên lý kế toán", 3}})
      ins("HocPhan", {"MaHP", "TenHP", "SoTC", "MaDV"}, {T(ma), T(ten), I(tc), T("CNTT")});
    // INT201 requires INT101, which `kStudent` has passed and `kOther` has not.
    ins("HocPhanTienQuyet", {"MaHP", "MaHPTQ"}, {T("INT201"), T("INT101")});
    ins("CTDT", {"MaCTDT", "MaNganh", "KhoaHoc", "TenCTDT"}, {T("CNTT_K23"), T("7480201"), I(23), T("CNTT khóa 23")});
    ins("CTDT", {"MaCTDT", "MaNganh", "KhoaHoc", "TenCTDT"}, {T("KT_K23"), T("7340301"), I(23), T("Kế toán khóa 23")});
    // CNTT_K23 places three courses in semester 1 and three in semester 2; KT_K23 has only ACC101.
    for (auto [ma, hk] : std::vector<std::pair<const char*, int>>{
             {"INT101", 1}, {"MAT101", 1}, {"CAP101", 1}, {"INT201", 2}, {"MAT201", 2}, {"ENG201", 2}})
      ins("CTDT_HocPhan", {"MaCTDT", "MaHP", "HocKy"}, {T("CNTT_K23"), T(ma), I(hk)});
    ins("CTDT_HocPhan", {"MaCTDT", "MaHP", "HocKy"}, {T("KT_K23"), T("ACC101"), I(1)});
    ins("Lop", {"MaLop", "TenLop", "MaNganh", "KhoaHoc"},
        {T("CNTT23A"), T("Công nghệ thông tin 23A"), T("7480201"), I(23)});

    // Each student, extra ones included, joins class CNTT23A with major 7480201 / CNTT_K23 as STT
    // 1.
    auto student = [&](const std::string& ma, const std::string& ten) {
      ins("SinhVien", {"MaSV", "HoLot", "Ten", "NgaySinh", "MaLop"},
          {T(ma), T("Nguyễn Văn"), T(ten), D(2005, 3, 4), T("CNTT23A")});
      ins("SinhVienNganh", {"MaSV", "STT", "MaNganh", "MaCTDT"}, {T(ma), I(1), T("7480201"), T("CNTT_K23")});
    };
    student(kStudent, "An");
    student(kOther, "Bảo");
    // Only `kStudent` gets a second major, as STT 2.
    ins("SinhVienNganh", {"MaSV", "STT", "MaNganh", "MaCTDT"}, {T(kStudent), I(2), T("7340301"), T("KT_K23")});
    for (int i = 0; i < extraStudents; ++i) student(extraStudent(i), "Thêm");

    // Sections. Registration term (2026, 2) unless said otherwise.
    struct Sec {
      // The fields are the KeHoachID, section code, course, year and term, capacity, seats taken,
      // TrangThai, day number and starting period.
      int id;
      const char* ten;
      const char* hp;
      int nh, hk, slMax, sl, state, thu, tiet;
    };
    // Section 9 has capacity 1 with its one seat taken. Section 8 has TrangThai 2. Sections 11 and
    // 22 are in term 1 of 2026, and sections 20 and 21 in term 2 of 2025.
    const std::vector<Sec> secs = {
        {1, "INT201.262.01", "INT201", 2026, 2, 60, 0, 1, 2, 1},
        {2, "INT201.262.02", "INT201", 2026, 2, 60, 0, 1, 3, 1},
        {3, "MAT201.262.01", "MAT201", 2026, 2, 60, 0, 1, 2, 2},  // meets INT201.262.01 on Monday
        {4, "MAT201.262.02", "MAT201", 2026, 2, 60, 0, 1, 4, 1},
        {5, "ENG201.262.01", "ENG201", 2026, 2, 60, 0, 1, 5, 1},
        {6, "PHY101.262.01", "PHY101", 2026, 2, 60, 0, 1, 6, 1},
        {7, "INT101.262.01", "INT101", 2026, 2, 60, 0, 1, 6, 7},
        {8, "MAT201.262.03", "MAT201", 2026, 2, 60, 0, 2, 4, 7},
        {9, "ENG201.262.02", "ENG201", 2026, 2, 1, 1, 1, 5, 7},
        {10, "CAP101.262.01", "CAP101", 2026, 2, 10, 0, 1, 7, 1},
        {11, "INT201.261.01", "INT201", 2026, 1, 60, 0, 1, 2, 1},
        {20, "INT101.252.01", "INT101", 2025, 2, 60, 2, 2, 2, 1},
        {21, "MAT101.252.01", "MAT101", 2025, 2, 60, 2, 2, 3, 1},
        {22, "CAP101.261.01", "CAP101", 2026, 1, 60, 1, 2, 2, 1},
    };
    for (const Sec& s : secs) {
      // Only section 1 gets a class (CNTT23A). "Buoi" is 1 for starting periods below 7, else 2:
      // section 7, starting at period 7, gets 2.
      ins("LopHocPhan",
          {"KeHoachID", "TenLopHP", "MaHP", "NamHoc", "HocKy", "MaLop", "Buoi", "IDCB", "SLMax", "SL", "TrangThai"},
          {I(s.id), T(s.ten), T(s.hp), I(s.nh), I(s.hk), s.id == 1 ? T("CNTT23A") : Value::null(),
           I(s.tiet < 7 ? 1 : 2), T("GV0001"), I(s.slMax), I(s.sl), I(s.state)});
      // Sections of the registration term go to TuanID 10; all others go to TuanID 2.
      int week = s.nh == 2026 && s.hk == 2 ? 10 : 2;
      // The date follows from the day number: in week 10 it is 16 + thu of January 2027, so thu 2
      // gives Monday 18/01; in week 2 it is 5 + thu of December, so thu 2 gives Monday 07/12. Each
      // lesson lasts 3 periods, so sections 1 (periods 1-3) and 3 (periods 2-4) overlap on day 2.
      ins("LichHoc", {"KeHoachID", "TuanID", "Thu", "Ngay", "Buoi", "TietBD", "SoTiet", "MaPhong", "IDCB"},
          {I(s.id), I(week), I(s.thu), week == 10 ? D(2027, 1, 16 + s.thu) : D(2026, 12, 5 + s.thu),
           I(s.tiet < 7 ? 1 : 2), I(s.tiet), I(3), T("A101"), T("GV0001")});
    }
    // The student's past: INT101 passed, MAT101 a D with a second sitting
    // ahead; CAP101 in the term in progress.
    auto past = [&](int id, int sec, const char* hp, int nh, int hk) {
      // Each past registration has TrangThai 2 and was inserted on 20/12/2025.
      ins("DangKy", {"ID", "MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "TrangThai", "NgayInsert"},
          {I(id), T(kStudent), I(sec), T(hp), I(nh), I(hk), I(2), D(2025, 12, 20, 9, 0)});
    };
    past(1, 20, "INT101", 2025, 2);
    past(2, 21, "MAT101", 2025, 2);
    past(3, 22, "CAP101", 2026, 1);
    // INT101 has best mark 6.0 (C); MAT101 has best mark 4.2 (D).
    ins("BangDiem",
        {"BangDiemID", "MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "Diem1", "DiemMax", "DiemChu", "DiemSo"},
        {I(1), T(kStudent), I(20), T("INT101"), I(2025), I(2), F(6.0), F(6.0), T("C"), F(2.0)});
    ins("BangDiem",
        {"BangDiemID", "MaSV", "KeHoachID", "MaHP", "NamHoc", "HocKy", "Diem1", "DiemMax", "DiemChu", "DiemSo"},
        {I(2), T(kStudent), I(21), T("MAT101"), I(2025), I(2), F(4.2), F(4.2), T("D"), F(1.0)});
    // Two sittings for section 21. The second, on 20/12/2026, falls after `kNow` and inside the
    // "DKThiLai" window.
    ins("LichThi", {"KeHoachID", "LanThi", "Ngay", "Buoi", "MaPhong"},
        {I(21), I(1), D(2026, 5, 30, 7, 30), I(1), T("A101")});
    ins("LichThi", {"KeHoachID", "LanThi", "Ngay", "Buoi", "MaPhong"},
        {I(21), I(2), D(2026, 12, 20, 7, 30), I(1), T("A101")});
    // Fully paid: "DaNop" equals "SoTien".
    ins("HocPhi", {"MaSV", "NamHoc", "HocKy", "KeHoachID", "NoiDung", "SoTien", "DaNop"},
        {T(kStudent), I(2025), I(2), I(21), T("Học phí Giải tích"), F(1350000), F(1350000)});
    // Fees of the term in progress are not due yet.
    ins("HocPhi", {"MaSV", "NamHoc", "HocKy", "KeHoachID", "NoiDung", "SoTien", "DaNop"},
        {T(kStudent), I(2026), I(1), I(22), T("Học phí Nhập môn ngành"), F(900000), F(0)});
    // Rows above were given their identities: move the generators past them.
    store::resetIdentitySequences(c);
  });
}

inline const Value& cell(const ResultSet& rs, std::size_t row, std::string_view column) {
  // `columnIndex` returns a negative number for an absent column; an out-of-range row throws from
  // `at`.
  int i = rs.columnIndex(column);
  if (i < 0) throw std::out_of_range("no column " + std::string(column));
  return rs.rows.at(row).at(static_cast<std::size_t>(i));
}

inline std::vector<std::string> columnNames(const ResultSet& rs) {
  std::vector<std::string> out;
  for (const auto& c : rs.columns) out.push_back(c.name);
  return out;
}

}  // namespace qzv::test
