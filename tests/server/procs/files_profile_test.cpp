// The student's photo and profile PDF: only the owner's verified session
// reads or writes them, uploads are bounded and must be what their kind
// says, and a refused upload stores nothing. The profile save keeps a
// locked profile but its residence.
#include <gtest/gtest.h>

#include <map>

#include "common/profile_fields.h"
#include "common/pack.h"
#include "server/procs/files.h"
#include "server/procs/rights.h"
#include "server/procs/support/registration_fixture.h"
#include "server/sql/error.h"
#include "server/store/support/backends.h"

namespace qzv::test {
namespace {

// What the student reads, written out here: a changed text fails.
constexpr char kPhotoLockedText[] = "Bạn đã hết quyền thay đổi Hình 4x6!";
constexpr char kPdfLockedText[] = "Bạn đã hết quyền thay đổi file PDF!";

// Eight-byte PNG signature followed by 200 filler bytes; the photo check is expected to accept it,
// and the same bytes are the wrong content for a PDF upload in the refusal cases.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\x11');
// Starts with the %PDF- header that a kind-2 upload has to carry; the rest is plain text.
const std::string kPdf = "%PDF-1.4\n% profile\n";


// Adds helpers for the file and profile tests to RegistrationFixture. They run a statement as a
// given session, upload to record 23000001, and count stored files and audit rows, all against the
// one backend picked by the test parameter.
struct FilesFixture : RegistrationFixture {
  explicit FilesFixture(store::Dialect d) : RegistrationFixture(0, d) {}
  // Runs one statement as session s with the clock pinned to kNow, so time checks do not drift
  // between runs. para carries the packed bytes bound to :para, and std::nullopt is passed for
  // statements without one. Refusals the engine reports through auditRefusal become one Audit row
  // each, holding the session's token, machine label and student code; audits() counts those rows.
  ResultSet send(catalog::SessionState& s, std::string_view text, const std::optional<std::string>& para) {
    catalog::ExecContext ctx(db(), s);
    ctx.now = [] { return kNow; };
    // Captures s by reference; this is only sound because the callback runs inside engine().run,
    // while s is still alive.
    ctx.auditRefusal = [this, &s](std::string_view kind, std::string_view detail) {
      exec(R"(INSERT INTO "Audit" ("ThoiDiem", "SessionTokenHash", "HostName", "MaSV", "LoaiLenh", "NoiDung")
              VALUES (?, ?, ?, ?, ?, ?))",
           {Value::dateTime(kNow), T(s.token), T(s.machineLabel), T(s.studentCode), T(std::string(kind)),
            T(std::string(detail))});
    };
    return engine().run(text, para, ctx);
  }
  // The record code is fixed at 23000001, so a session of any other student is asking for someone
  // else's record. The kind number is appended as text: 1 is the photo and 2 the PDF in these
  // tests, and 6 is the kind the server turns away.
  ResultSet upload(catalog::SessionState& s, int kind, const std::string& packed) {
    return send(s, "Exec USP_QZV_UpFile '23000001',:para," + std::to_string(kind), packed);
  }
  // Counts this record's files of one kind in group SV; after a replacement it stays at 1 rather
  // than growing.
  int64_t stored(int kind) {
    return count(R"(SELECT COUNT(*) FROM "StoredFile" WHERE "Nhom" = 'SV' AND "Khoa" = '23000001' AND "Loai" = ?)",
                 {I(kind)});
  }
  int64_t audits() { return count(R"(SELECT COUNT(*) FROM "Audit")"); }
  // Writes SVXN straight to the table, skipping the procedures. The cases use 0 for an open
  // profile, 1 once it is declared complete and 2 after approval.
  void setStatus(int svxn) { exec(R"(UPDATE "SinhVien" SET "SVXN" = ? WHERE "MaSV" = '23000001')", {I(svxn)}); }
};

class Files : public ::testing::TestWithParam<store::Dialect> {};
class Profile : public ::testing::TestWithParam<store::Dialect> {};

// Returns the SqlError message, or "(not refused)" when nothing was thrown, so a missing refusal
// shows up as a string mismatch. Exceptions of any other type pass through.
std::string refusal(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const sql::SqlError& e) {
    return e.what();
  }
  return "(not refused)";
}

TEST_P(Files, OwnerStoresReplacesAndReadsBackThePhotoAndPdf) {
  FilesFixture f(GetParam());
  // A backend that could not be set up fails the test with its error before any statement runs.
  if (!f.dbError().empty()) FAIL() << f.dbError();
  auto owner = RegistrationFixture::session(kStudent);
  // The upload's answer is not checked; a refusal would throw SqlError and fail the test here.
  f.upload(owner, 1, CompressMomoryStream(kPng));
  ResultSet r = f.send(owner, "Exec USP_QZV_LoadFile   '23000001',1", std::nullopt);
  ASSERT_EQ(cell(r, 0, "Err").asInteger(), 0);
  EXPECT_EQ(DeCompressMomoryStream(cell(r, 0, "Data").asBlob()), kPng);
  // A second photo replaces the first while the profile is open.
  const std::string other = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(64, 'j');
  f.upload(owner, 1, CompressMomoryStream(other));
  // The second photo replaced the first: still exactly one kind-1 file.
  EXPECT_EQ(f.stored(1), 1);
  r = f.send(owner, "Exec USP_QZV_LoadFile   '23000001',1", std::nullopt);
  EXPECT_EQ(DeCompressMomoryStream(cell(r, 0, "Data").asBlob()), other);

  // The PDF only once the profile is declared complete; Hinh follows.
  f.setStatus(1);
  f.upload(owner, 2, CompressMomoryStream(kPdf));
  r = f.send(owner, "Exec USP_QZV_LoadFile '23000001',2", std::nullopt);
  EXPECT_EQ(DeCompressMomoryStream(cell(r, 0, "Data").asBlob()), kPdf);
  // Reads the profile through the client's own query; once both files are stored, Hinh is expected
  // to read 11.
  r = f.send(owner, "Select *,dbo.FC_TenLop(MaLop) as TenLop From FC_LLSV('23000001')", std::nullopt);
  EXPECT_EQ(cell(r, 0, "Hinh").asInteger(), 11);
}

TEST_P(Files, RefusedUploadsStoreNothing) {
  FilesFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  // The same limit bounds both the packed size and the unpacked size, which is why the first two
  // cases share one message.
  const size_t limit = procs::fileLimits().photoBytes;
  struct Case {
    const char* name;
    int kind;
    int svxn;
    std::string packed;
    std::string message;
  };
  // Each case sets the status first, then expects the exact refusal text. No case stores anything,
  // so the SV count must still be 0 after every one.
  const std::vector<Case> cases = {
      {"packed over the limit", 1, 0, std::string(limit + 1, 'x'), procs::tooLargeText(limit)},
      // A few kilobytes that would unpack to three times the limit.
      {"zlib bomb", 1, 0, CompressMomoryStream("BM" + std::string(3 * limit, '\0')), procs::tooLargeText(limit)},
      {"not a picture", 1, 0, CompressMomoryStream("MZ this is a program, not a photo"), procs::kNotAPicture},
      {"not packed", 1, 0, kPng, procs::kNotPacked},
      {"pdf that is not one", 2, 1, CompressMomoryStream(kPng), procs::kNotAPdf},
      {"pdf before the profile is complete", 2, 0, CompressMomoryStream(kPdf), kPdfLockedText},
      {"pdf after approval", 2, 2, CompressMomoryStream(kPdf), kPdfLockedText},
      {"another kind", 6, 0, CompressMomoryStream(kPdf), procs::kBadKind},
  };
  auto owner = RegistrationFixture::session(kStudent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.setStatus(c.svxn);
    EXPECT_EQ(refusal([&] { f.upload(owner, c.kind, c.packed); }), c.message);
    // Counts every kind at once, so a refused PDF that was stored as a photo would be caught too.
    EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "StoredFile" WHERE "Nhom" = 'SV')"), 0);
  }
  // A stored photo of a locked profile stays.
  f.setStatus(0);
  // Stored while the profile is open; at status 1 the photo is locked, even though the PDF needs
  // that very status.
  f.upload(owner, 1, CompressMomoryStream(kPng));
  f.setStatus(1);
  EXPECT_EQ(refusal([&] { f.upload(owner, 1, CompressMomoryStream(kPng)); }), kPhotoLockedText);
}

TEST_P(Files, AnotherStudentsFilesAreRefusedAndAudited) {
  FilesFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  auto owner = RegistrationFixture::session(kStudent);
  f.upload(owner, 1, CompressMomoryStream(kPng));
  auto other = RegistrationFixture::session(kOther);
  // One refused upload into another student's record, and one audit row for it.
  EXPECT_EQ(refusal([&] { f.upload(other, 1, CompressMomoryStream(kPng)); }), procs::kNotYourRecord);
  EXPECT_EQ(f.audits(), 1);
  // The code quoted, unquoted, and a request for the PDF: each read by the other session answers a
  // non-zero Err with no Data column. Each also adds an audit row, so the count goes 1 + 3 = 4.
  for (const char* text : {"Exec USP_QZV_LoadFile   '23000001',1", "Exec USP_QZV_LoadFile 23000001,1",
                           "Exec USP_QZV_LoadFile '23000001',2"}) {
    SCOPED_TRACE(text);
    ResultSet r = f.send(other, text, std::nullopt);
    EXPECT_NE(cell(r, 0, "Err").asInteger(), 0);
    EXPECT_EQ(r.columnIndex("Data"), -1);
  }
  EXPECT_EQ(f.audits(), 4);
  // The owner before the password is verified: no file, no audit (sign-in
  // opens the record, and so asks for the photo, before verifying).
  auto early = RegistrationFixture::session(kStudent, false, 0);
  ResultSet r = f.send(early, "Exec USP_QZV_LoadFile   '23000001',1", std::nullopt);
  // The answer is Err 1 and the audit count stays at 4, so an early read is neither served nor
  // treated as an intrusion.
  EXPECT_EQ(cell(r, 0, "Err").asInteger(), 1);
  EXPECT_EQ(f.audits(), 4);
}

TEST_P(Profile, LockedProfileKeepsAllButTheResidence) {
  FilesFixture f(GetParam());
  if (!f.dbError().empty()) FAIL() << f.dbError();
  auto owner = RegistrationFixture::session(kStudent);
  // Sets only the residence address and its start date. The address holds a doubled quote, which
  // must be stored as a single one.
  const std::string residence =
      "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='23000001',@DCTamTru =N'12 Lê Lợi, O''Neil',"
      "@NgayDKTamTru =N'05/09/2023'";
  // The editor's statement: every field, an empty birth-date mask.
  std::string save = "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='23000001'";
  // Builds the full editor statement from kProfileSaveFields, so a field added to that list is
  // sent here too.
  for (const char* n : kProfileSaveFields) {
    const std::string name = n;
    // HoLot, Ten and NgaySinh are written with no blank before '=' and the other fields with one,
    // so the statement parser has to accept both spacings.
    const bool tight = name == "HoLot" || name == "Ten" || name == "NgaySinh";
    // Boxes that ask for a date, a year, a mark or a code get one.
    static const std::map<std::string, std::string> typed = {
        {"Ten", "Bé"},          {"NgaySinh", "  /  /    "}, {"NgayVaoDoan", "26/03/2019"}, {"NgayVaoDang", "2023"},
        {"NgayCapCMND", "5.7.2020"}, {"NamTNPT", "2022"},   {"DiemTS1", "8,5"},            {"DiemTS2", "9.25"},
        {"DiemTS3", "7"},       {"DiemTS4", ""},            {"DiemTSTC", "24,75"},         {"Phai", "1"},
        {"TPGD", "2"}};
    // An untyped field gets O'' followed by its name. For example HoTenCha is sent as
    // N'O''HoTenCha' and stored as O'HoTenCha, which the count below checks.
    const std::string value = typed.count(name) ? typed.at(name) : "O''" + name;
    save += ",@" + name + (tight ? "=N'" : " =N'") + value + "'";
  }
  // First save with the profile open, then the same save with @SVXN =1 appended to lock it.
  f.send(owner, save, std::nullopt);
  f.send(owner, save + ",@SVXN =1", std::nullopt);
  // Ten keeps its accented text, and NgaySinh is still non-null although only an empty mask was
  // sent for it.
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "SinhVien" WHERE "MaSV" = '23000001' AND "SVXN" = 1 AND "Ten" = 'Bé'
                       AND "NgaySinh" IS NOT NULL AND "HoTenCha" = 'O''HoTenCha')"),
            1);
  // At SVXN 1 the full save is refused with this exact text.
  EXPECT_EQ(refusal([&] { f.send(owner, save, std::nullopt); }), "Lý lịch đã được xác nhận, không được sửa nữa.");
  // The residence-only statement still goes through on the locked profile.
  f.send(owner, residence, std::nullopt);
  EXPECT_EQ(f.count(R"(SELECT COUNT(*) FROM "SinhVien" WHERE "DCTamTru" = '12 Lê Lợi, O''Neil')"), 1);
  // Day 31 of month 2 is not a date under DATEFORMAT dmy, so the residence date is refused with
  // its own message.
  EXPECT_EQ(refusal([&] {
              f.send(owner,
                     "SET DATEFORMAT dmy; Exec USP_HSSV_UpDate_Client @MaSV='23000001',@DCTamTru =N'x',"
                     "@NgayDKTamTru =N'31/02/2023'",
                     std::nullopt);
            }),
            "Ngày bắt đầu tạm trú không hợp lệ (ngày/tháng/năm).");
  auto other = RegistrationFixture::session(kOther);
  // A residence change for another student's record is refused as not the caller's.
  EXPECT_EQ(refusal([&] { f.send(other, residence, std::nullopt); }), procs::kNotYourRecord);
}

// Each suite runs once on SQLite and once on Postgres, and the test names carry the dialect.
INSTANTIATE_TEST_SUITE_P(Backends, Files, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);
INSTANTIATE_TEST_SUITE_P(Backends, Profile, ::testing::Values(store::Dialect::Sqlite, store::Dialect::Postgres),
                         store::testing::dialectName);

}  // namespace
}  // namespace qzv::test
