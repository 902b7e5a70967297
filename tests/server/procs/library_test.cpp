// The library tab's reads and the syllabus versions: the catalogue search
// matches Vietnamese text without regard to case and tone marks, each
// criterion in its own part; a session without a verified student never
// sees who borrowed what; one student's loans never reach another session.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/fold_text.h"
#include "server/procs/support/registration_fixture.h"
#include "server/store/library_search.h"
#include "server/store/support/backends.h"

namespace qzv::test {
namespace {

// Seeds one document type, one store, four titles with two copies each, and three loans. The
// copies are C1 to C8 with barcodes TV0001 to TV0008. After the titles are in, it builds the
// library search.
struct LibraryFixture : RegistrationFixture {
  explicit LibraryFixture(store::Dialect d) : RegistrationFixture(0, d) {
    // Seeding is skipped when the backend failed to open; every test checks dbError itself and
    // fails.
    if (!dbError().empty()) return;
    exec(R"(INSERT INTO "TV_LoaiTL" ("MaLoaiTL", "TenLoaiTL") VALUES ('GT', 'Giáo trình'))");
    exec(R"(INSERT INTO "TV_Kho" ("MaKho", "TenKho") VALUES ('KM', 'Kho mượn'))");
    struct Title {
      const char *id, *ten, *tacGia1, *tacGia2;
    } titles[] = {
        {"DS01", "Toán cao cấp", "Nguyễn Văn An", nullptr},
        {"DS02", "Bài tập Toán cao cấp - Tập 2", "Trần Thị Bình", "Lê Toàn"},
        {"DS03", "Đại số tuyến tính", "Phạm Đức Dũng", nullptr},
        {"DS04", "Kinh tế vi mô", "Nguyễn Thị Hoa", nullptr},
    };
    // The copy numbering runs across titles: DS01 gets C1–C2, DS02 gets C3–C4, DS03 gets C5–C6 and
    // DS04 gets C7–C8. Barcode "TV000"+n therefore puts TV0003 under DS02 and TV0007–TV0008 under
    // DS04, as the search cases expect.
    int copy = 0;
    for (const Title& t : titles) {
      exec(R"(INSERT INTO "TV_DauSach" ("DauID", "TenTaiLieu", "TenTacGia1", "TenTacGia2", "MaLoaiTL")
              VALUES (?, ?, ?, ?, 'GT'))",
           {T(t.id), T(t.ten), T(t.tacGia1), t.tacGia2 ? T(t.tacGia2) : Value::null()});
      for (int k = 0; k < 2; ++k) {
        ++copy;
        exec(R"(INSERT INTO "TV_Cuon" ("CuonID", "DauID", "MaVach", "MaKho") VALUES (?, ?, ?, 'KM'))",
             {T("C" + std::to_string(copy)), T(t.id), T("TV000" + std::to_string(copy))});
      }
    }
    // Built in a write once every title is inserted, so the search sees all four titles and their
    // authors.
    db().write([](store::Connection& c) { store::rebuildLibrarySearch(c); });
    // Today (kNow is 12/12/2026 10:00): each student borrowed one copy; the
    // first also holds an older loan, returned.
    auto loan = [&](const char* cuon, const char* maSV, Value out, Value back) {
      // Every loan has the same due date and the same librarian; a null return time means the copy
      // is still out.
      exec(R"(INSERT INTO "TV_MuonTra" ("CuonID", "MaBD", "NgayGioMuon", "HanTra", "NgayGioTra", "USMuon")
              VALUES (?, ?, ?, ?, ?, 'thuthu01'))",
           {T(cuon), T(maSV), out, D(2027, 1, 11), back});
    };
    // C1 is DS01's first copy and C3 is DS02's first copy; both are still out on kNow's day. C5, a
    // DS03 copy, was returned earlier, so kStudent has two loans and one of them is open.
    loan("C1", kStudent, D(2026, 12, 12, 8, 5), Value::null());
    loan("C3", kOther, D(2026, 12, 12, 9, 0), Value::null());
    loan("C5", kStudent, D(2026, 10, 1, 9, 0), D(2026, 10, 20, 9, 0));
  }
  // Searches as a session with no student code and returns the matching DauID values, sorted so
  // that the expected lists do not depend on row order.
  std::vector<std::string> search(const std::string& ten, const std::string& tacGia, const std::string& maVach) {
    auto anyone = session("");
    auto quote = [](std::string s) {
      // Doubles every single quote; i += 2 steps past the pair just made, so "O'N" becomes "O''N"
      // and the loop does not find the same quote again.
      for (size_t i = 0; (i = s.find('\'', i)) != std::string::npos; i += 2) s.insert(i, 1, '\'');
      return s;
    };
    ResultSet r = run(anyone, "Select * From FC_TV_TraCuu(N'" + quote(ten) + "',N'" + quote(tacGia) + "',N'" +
                                  quote(maVach) + "',N'') ");
    std::vector<std::string> ids;
    for (size_t i = 0; i < r.rows.size(); ++i) ids.push_back(cell(r, i, "DauID").asText());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  int64_t audits() { return count(R"(SELECT COUNT(*) FROM "Audit")"); }
};

class Library : public ::testing::TestWithParam<store::Dialect> {};

// foldForSearch is tested on its own, without a backend.
TEST(FoldForSearch, TakesOffCaseAndMarksAndKeepsLettersAndDigits) {
  EXPECT_EQ(foldForSearch("Toán cao cấp"), "toan cao cap");
  EXPECT_EQ(foldForSearch("ĐẠI SỐ tuyến tính"), "dai so tuyen tinh");
  EXPECT_EQ(foldForSearch("Toa\xcc\x81n"), "toan");  // decomposed: a + combining acute
  // Punctuation and symbols act as separators: each run of them becomes one space and the ends are
  // trimmed, so only "c", "x" and "2021" remain.
  EXPECT_EQ(foldForSearch("  C++ / 'x' -- 2021  "), "c x 2021");
  // Bytes that are not valid UTF-8 fold to an empty string.
  EXPECT_EQ(foldForSearch("\xff\xfe"), "");
}

TEST_P(Library, SearchMatchesWithoutRegardToCaseAndToneMarks) {
  LibraryFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  using V = std::vector<std::string>;
  // A criterion only narrows the result, and an empty criterion adds nothing. With all three empty
  // no title matches. In the last case the quotes are doubled by quote(), and % and _ match only
  // as literal characters, so nothing is found.
  struct Case {
    const char *ten, *tacGia, *maVach;
    V expected;
  } cases[] = {
      {"toan cao cap", "", "", {"DS01", "DS02"}},
      {"TOÁN CAO CẤP", "", "", {"DS01", "DS02"}},
      {"Toa\xcc\x81n cao", "", "", {"DS01", "DS02"}},
      {"cao cap - tap 2", "", "", {"DS02"}},
      {"dai so", "", "", {"DS03"}},
      {"", "nguyen", "", {"DS01", "DS04"}},
      {"", "NGUYỄN VĂN an", "", {"DS01"}},
      {"", "le toan", "", {"DS02"}},  // the other authors count too
      {"toan", "nguyen thi", "", {}},  // both criteria must hold
      {"", "toan cao", "", {}},       // a title word is no author
      {"", "", "tv0003", {"DS02"}},
      {"", "", "TV0007", {"DS04"}},
      {"kinh te", "hoa", "tv0008", {"DS04"}},
      {"", "", "", {}},  // no criterion: nothing, not the whole catalogue
      {"'; DROP TABLE \"TV_DauSach\"; --", "%", "_", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.search(c.ten, c.tacGia, c.maVach), c.expected) << c.ten << " / " << c.tacGia << " / " << c.maVach;

  auto anyone = RegistrationFixture::session("");
  // The same search run directly, to check the row shape as well as which rows come back.
  ResultSet r = f.run(anyone, "Select * From FC_TV_TraCuu(N'toán cao cấp',N'',N'',N'') ");
  ASSERT_EQ(r.rows.size(), 2u);
  // Numbered by title; the authors in one text.
  EXPECT_EQ(cell(r, 0, "TT").asInteger(), 1);
  // Numbered in title order: "Bài tập…" sorts before "Toán…", so DS02 is row 1.
  EXPECT_EQ(cell(r, 0, "DauID").asText(), "DS02");
  EXPECT_EQ(cell(r, 0, "TenTacGia").asText(), "Trần Thị Bình, Lê Toàn");
  EXPECT_EQ(cell(r, 1, "TenTacGia").asText(), "Nguyễn Văn An");
  // SL is DS02's copy count, 2.
  EXPECT_EQ(cell(r, 0, "SL").asInteger(), 2);
}

TEST_P(Library, ASessionWithoutAVerifiedStudentSeesNoPersonalData) {
  LibraryFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  const char* day = "Select * From FC_TV_MuonTra_Ngay('01/01/2001',1)";
  // A session with no student and the student's session before password verification get the same
  // treatment.
  for (auto s : {RegistrationFixture::session(""), RegistrationFixture::session(kStudent, false, 0)}) {
    ResultSet r = f.run(s, day);
    // Two rows come back for this call; only their personal columns differ by session.
    ASSERT_EQ(r.rows.size(), 2u) << s.studentCode;
    for (size_t i = 0; i < 2; ++i) {
      for (const char* personal : {"MaBD", "HoTen", "TenLop", "USMuon", "USTra"})
        EXPECT_TRUE(cell(r, i, personal).isNull()) << personal;
      EXPECT_FALSE(cell(r, i, "TenTaiLieu").isNull());
    }
    // Copies of DS01: C1 is out on loan to kStudent and C2 is on the shelf.
    r = f.run(s, "Select * From FC_TV_TaiLieuCuon('DS01')");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(cell(r, 0, "MaBD").asText(), "Có");  // on loan, to nobody named
    EXPECT_TRUE(cell(r, 1, "MaBD").isNull());
  }
  // The borrower's own session sees its own row filled, the other's empty.
  auto own = RegistrationFixture::session(kStudent);
  ResultSet r = f.run(own, day);
  ASSERT_EQ(r.rows.size(), 2u);
  // Of the two loan rows, the owner sees only its own filled in.
  int filled = 0;
  for (size_t i = 0; i < 2; ++i)
    if (!cell(r, i, "MaBD").isNull()) {
      ++filled;
      EXPECT_EQ(cell(r, i, "MaBD").asText(), kStudent);
      EXPECT_FALSE(cell(r, i, "HoTen").isNull());
    }
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(cell(f.run(own, "Select * From FC_TV_TaiLieuCuon('DS01')"), 0, "MaBD").asText(), kStudent);
  // DS02's first copy is lent to kOther, so the owner sees only "Có" there.
  EXPECT_EQ(cell(f.run(own, "Select * From FC_TV_TaiLieuCuon('DS02')"), 0, "MaBD").asText(), "Có");
}

TEST_P(Library, OneStudentsLoansNeverReachAnotherSession) {
  LibraryFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // The student code with 0 asks for that student's loans. The owner sees two (C1 open, C5
  // returned), and the open filter leaves C1 with barcode TV0001.
  const std::string all = std::string("Select * From FC_TV_MuonTra_Ngay('") + kStudent + "',0)";
  const std::string open = all + " where NgayGioTra is null";
  auto own = RegistrationFixture::session(kStudent);
  EXPECT_EQ(f.run(own, all).rows.size(), 2u);
  ResultSet r = f.run(own, open);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(cell(r, 0, "MaVach").asText(), "TV0001");

  // Another verified student, the same student before the password, and a
  // terminal: nothing; asking for someone else is audited.
  auto other = RegistrationFixture::session(kOther);
  auto unverified = RegistrationFixture::session(kStudent, false, 0);
  auto terminal = RegistrationFixture::session("");
  // The other student and the terminal each ask for kStudent's loans; each gets nothing and adds
  // one audit row.
  const int64_t before = f.audits();
  EXPECT_TRUE(f.run(other, all).rows.empty());
  EXPECT_TRUE(f.run(terminal, open).rows.empty());
  EXPECT_EQ(f.audits(), before + 2);
  // Checked after the audit count, so this run's effect on auditing is not asserted.
  EXPECT_TRUE(f.run(unverified, all).rows.empty());
}

TEST_P(Library, SyllabusVersionsOfACourse) {
  LibraryFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // Version 31 is approved, from 2023, with a file. Version 32 is not approved and has no file.
  // ThiTyLe is stored as text and read back as a number.
  f.exec(R"(INSERT INTO "HocPhan_DCCT" ("ID", "MaHP", "TuNam", "FileName", "Duyet", "ThiTyLe")
            VALUES (31, 'INT101', 2023, 'DCCT.rtf', ?, '60'), (32, 'INT101', 2025, NULL, ?, '50'))",
         {Value::boolean(true), Value::boolean(false)});
  auto anyone = RegistrationFixture::session("");
  // The Duyet=1 filter leaves only version 31.
  ResultSet r = f.run(anyone, "Select * From FC_DCCTHP_MaHP('INT101') where Duyet=1");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(cell(r, 0, "TuNam").asInteger(), 2023);
  EXPECT_DOUBLE_EQ(cell(r, 0, "ThiTyLe").asFloat(), 60.0);
  EXPECT_FALSE(cell(r, 0, "TenHP").isNull());
  // Unapproved versions can still be fetched by ID, with FileName null.
  r = f.run(anyone, "Select * From FC_DCCTHP_MaHP('INT101') where ID=32");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_TRUE(cell(r, 0, "FileName").isNull());
}

TEST_P(Library, TheVersionCheckAnnouncesTheNewestAdmittedProgramsHash) {
  LibraryFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  const std::string current(64, 'a'), old(64, 'b'), withdrawn(64, 'c');
  // Cleared first so that these three rows are the only versions.
  f.exec(R"(DELETE FROM "ClientVersion")");
  f.exec(R"(INSERT INTO "ClientVersion" ("PhienBan", "DK", "KQ", "SHA256") VALUES
            ('V1.0.1.5', 1, '', ?), ('V1.0.1.4', 2, 'Đã có phiên bản mới', ?), ('V1.0.1.6', 0, 'Rút lại', ?))",
         {T(current), T(old), T(withdrawn)});
  auto anyone = RegistrationFixture::session("");
  for (const char* version : {"V1.0.1.4", "V1.0.0.1", "V1.0.1.5"}) {
    // An older listed version, an unlisted one and the current one, each sent with a trailing " @
    // x" part, all get the same hash.
    ResultSet r = f.run(anyone, std::string("Exec NewVersion_Client_SVDK N'") + version + " @ x'");
    EXPECT_EQ(cell(r, 0, "SHA256").asText(), current) << version;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Library, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
